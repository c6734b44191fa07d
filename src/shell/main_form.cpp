#include "shell/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

#include "artwork/artwork.h"
#include "model/calculation_works.h"
#include "prices/decimal_separator.h"
#include "print/fprint_form.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_commands.h"
#include "quotes/quote_session.h"
#include "screen/screen_fit.h"
#include "shell/help_form.h"
#include "shell/main_form_widgets.h"
#include "shell/sheet_table_model.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"
#include "widgets/mes_form.h"
#include "widgets/stdbuilder.h"
#include "widgets/ui_style.h"

using calc::DimensionId;
using calc::OptionId;
using calc::SelectorId;
using shell::CommandButton;
using shell::DimensionEdit;
using shell::DoorCounter;
using shell::GroupFrame;
using shell::PriceDelegate;
using shell::SelectorBox;
using shell::SheetGrid;
using shell::SheetTableModel;

TMainForm::TMainForm(QWidget* owner)
    : QDialog(owner), m_model(prices::UserDecimalSeparator()),
      m_session(std::make_unique<quotes::QuoteSession>(m_model, storage::QuoteBookFolder())) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    m_captionBase =
        BuildVersionCaption(QCoreApplication::applicationFilePath(), QString::fromUtf8(kMainCaptionBase));
    setWindowTitle(m_captionBase);
    setWindowIcon(shell::CalculatorIcon());
    BuildLayout();
    WireInputs();
    m_model.InputsChanged = [this] { ShowInputs(); };

    // Key preview: the window sees every key press before the focused control.
    qApp->installEventFilter(this);

    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer1.setSingleShot(true);
    m_timer1.setInterval(100);
    connect(&m_timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    m_timer1.start();
}

// The widgets and the grid's adapter belong to m_content, which goes before the model it shows.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    delete m_quoteBook.data(); // before the session it shows
}

void TMainForm::WireInputs() {
    for (std::size_t i = 0; i < calc::kDimensionCount; ++i) {
        const auto id = static_cast<DimensionId>(i);
        DimensionEdit* edit = m_edits[i];
        connect(edit, &QLineEdit::textEdited, this,
                [this, id, edit] { Guarded([&] { m_model.SetDimensionText(id, edit->MaskedText()); }); });
        connect(edit, &DimensionEdit::entered, edit, &QLineEdit::selectAll);
        connect(edit, &DimensionEdit::exited, this,
                [this, id] { Guarded([&] { m_model.LeaveDimension(id); }); });
    }
    for (std::size_t i = 0; i < calc::kSelectorCount; ++i) {
        const auto id = static_cast<SelectorId>(i);
        connect(m_selectors[i], &QComboBox::activated, this,
                [this, id](int index) { Guarded([&] { m_model.ChooseItem(id, index); }); });
    }
    for (std::size_t i = 0; i < calc::kOptionCount; ++i) {
        const auto id = static_cast<OptionId>(i);
        connect(m_options[i], &QCheckBox::toggled, this,
                [this, id](bool checked) { Guarded([&] { m_model.SetOption(id, checked); }); });
    }
    // The counter reports a count through its value and, for the user's typing, through its text: a count
    // emptied by the user reads as the minimum at once (the counter shows it once it loses the focus), and
    // the value it keeps meanwhile, or reaches when it shows the minimum, is no new count. Each count
    // recalculates once.
    auto setDoors = [this](int count) {
        if (count != m_model.Inputs().numDoors)
            Guarded([&] { m_model.SetNumDoors(count); });
    };
    connect(m_doors, &QSpinBox::valueChanged, this, setDoors);
    connect(m_doors, &DoorCounter::countTyped, this, setDoors);
    connect(m_doors, &QSpinBox::editingFinished, this, [this] {
        if (m_doors->text().trimmed().isEmpty() || m_doors->value() != m_model.Inputs().numDoors) {
            const QSignalBlocker block(m_doors);
            m_doors->setValue(m_model.Inputs().numDoors);
        }
    });

    connect(m_buHelp, &QPushButton::clicked, this, &TMainForm::BuHelpClick);
    connect(m_buClear, &QPushButton::clicked, this, &TMainForm::BuClearClick);
    connect(m_buPrint, &QPushButton::clicked, this, &TMainForm::BuPrintClick);

    connect(m_table, &SheetTableModel::sheetChanged, this, &TMainForm::ShowTotals);
    connect(m_table, &SheetTableModel::currentRowMoved, this, &TMainForm::FollowSheetRow);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (m_followingSheet || !current.isValid() || current.row() == previous.row())
                    return;
                Guarded([&] { m_model.Sheet().MoveTo(current.row()); });
            });
    connect(m_grid, &SheetGrid::deleteReleased, this,
            [this](int column) { Guarded([&] { m_model.DeletePrice(SheetTableModel::FieldOf(column)); }); });
    connect(m_grid, &SheetGrid::focusLeft, this, [this] { Guarded([&] { m_model.PostPendingEdit(); }); });
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache) // Enter confirms the row
                    Guarded([&] { m_model.PostPendingEdit(); });
            });
    connect(m_delegate, &PriceDelegate::refused, this, [this](const QString& message) {
        // Shown once the editor has closed, so the box does not take the focus from an open editor.
        QTimer::singleShot(0, this, [message] { shell::ShowExceptionBox(message); });
    });
}

void TMainForm::FollowSheetRow(int row) {
    if (row < 0 || row >= m_table->rowCount())
        return;
    const int column = std::max(m_grid->currentIndex().column(), 0);
    m_followingSheet = true;
    m_grid->setCurrentIndex(m_table->index(row, column));
    m_followingSheet = false;
}

void TMainForm::ShowInputs() {
    const calc::CalcInputs& in = m_model.Inputs();
    for (std::size_t i = 0; i < calc::kDimensionCount; ++i) {
        const QSignalBlocker block(m_edits[i]);
        m_edits[i]->SetMaskedText(in.dimensions[i]);
    }
    for (std::size_t i = 0; i < calc::kSelectorCount; ++i)
        m_selectors[i]->ShowChoice(in.selectors[i].itemIndex, QString::fromStdString(in.selectors[i].text));
    for (std::size_t i = 0; i < calc::kOptionCount; ++i) {
        const QSignalBlocker block(m_options[i]);
        m_options[i]->setChecked(in.options[i]);
    }
    const QSignalBlocker block(m_doors);
    m_doors->setValue(in.numDoors);
}

void TMainForm::ShowTotals() {
    m_stSumma->setText(QString::fromStdString(m_model.CostTotalText()));
    m_stSumma->adjustSize();
    m_stAllWeight->setText(QString::fromStdString(m_model.WeightTotalText()));
    m_stAllWeight->adjustSize();
    m_session->NoteChange(); // a shown quote may have changed with the totals
}

void TMainForm::Guarded(const std::function<void()>& handler) {
    shell::RunGuarded([&] {
        try {
            handler();
        } catch (...) {
            ShowTotals(); // what the recalculation wrote before it stopped
            throw;
        }
    });
}

void TMainForm::Timer1Timer() {
    Guarded([this] { m_model.FinishOpening(); });
    ShowInputs();
    ShowTotals();
    if (!m_quoteToOpen.isEmpty())
        shell::ShowQuoteFile(*m_session, std::exchange(m_quoteToOpen, QString()), this);
    else if (!m_quoteToReopen.isEmpty())
        ReopenQuote(std::exchange(m_quoteToReopen, QString()));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1 && !calc::FormKeyPressAccepts(text.at(0).unicode()))
                return true; // FormKeyPress: no exponent letters anywhere in the window
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_restored) {
        m_restored = true;
        RestoreStoredState();
    }
    screen::FitFixedWindow(this);
}

void TMainForm::RestoreStoredState() {
    // What could not be read is shown; the window opens with whatever could be restored.
    shell::RunGuarded([this] {
        storage::FormStorage storage;
        const storage::OpenedState opened = storage::OpenStoredState(storage);
        m_storeAllowed = opened.storeAllowed;
        if (!opened.problem.isEmpty())
            ShowError(opened.problem);
        if (!opened.placement.isEmpty())
            screen::RestorePlacement(this, opened.placement);
        m_model.RestoreStoredValues(opened.values);
        if (opened.problem.isEmpty()) {
            m_quoteToReopen = storage.Section(QStringLiteral("MainForm")).value(QStringLiteral("OpenQuote"));
            m_quoteBookPlacement = QByteArray::fromBase64(
                storage.Section(QStringLiteral("QuoteBook")).value(QStringLiteral("Placement")).toLatin1());
            RestoreCalculationWorks(storage);
        }
    });
    TakeShopListsOfTheBook();
}

void TMainForm::RestoreCalculationWorks(const storage::FormStorage& storage) {
    // The new calculation's works come back with its inputs; ones that cannot be the program's are
    // reported and kept as they are for the user to mend.
    const model::StoredCalculationWorks stored = model::ReadCalculationWorks(storage);
    if (stored.damage.isEmpty()) {
        m_model.SetWorks(stored.works);
        return;
    }
    m_storeCalculationWorks = false;
    ShowError(
        QStringLiteral("Работы и скидка нового расчета в файле настроек %1 повреждены (%2); они не "
                       "восстановлены, и раздел [%3] не будет перезаписан. Исправьте или удалите "
                       "этот раздел файла.")
            .arg(storage.FileName(), stored.damage, QString::fromLatin1(model::kCalculationWorksSection)));
}

bool TMainForm::FormCloseQuery() {
    // A price typed but not yet confirmed is taken, and a row still in edit is posted, before the
    // price list is written.
    m_delegate->CommitOpenEditor();
    shell::RunGuarded([this] { m_model.BuildStoredPriceList(); });
    return true; // closing is never refused
}

void TMainForm::StoreState() {
    // Stored values the window could not read are never written over (the user was told when it
    // opened). A failure to write is shown; the window still closes.
    if (!m_storeAllowed)
        return;
    shell::RunGuarded([this] {
        storage::FormStorage storage;
        storage.StorePlacement(saveGeometry());
        storage::StoredValues values = m_model.StoredProperties();
        // The quote shown comes back with the window; the book opens where it stood.
        const auto& quote = m_session->Quote();
        values["MainForm/OpenQuote"] = quote ? quote->file.toStdString() : std::string();
        if (m_quoteBook)
            m_quoteBookPlacement = m_quoteBook->Placement();
        if (!m_quoteBookPlacement.isEmpty())
            values["QuoteBook/Placement"] = m_quoteBookPlacement.toBase64().toStdString();
        storage.Store(values);
        // The new calculation's works and discount, with its inputs.
        if (m_storeCalculationWorks)
            model::StoreCalculationWorks(storage, m_model.StoredWorks());
    });
}

void TMainForm::done(int result) {
    // A changed quote is asked about; a new calculation is stored for the next run as it is.
    if (!m_stored && m_session->Quote() && !shell::LeaveShownWork(*m_session, this))
        return; // the user stays with the changed quote
    if (!m_stored) {
        m_stored = true;
        m_timer1.stop();
        FormCloseQuery();
        StoreState();
    }
    QDialog::done(result);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // Neither Esc nor Enter does anything here (no default or cancel button in this window).
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMainForm::BuHelpClick() {
    shell::RunGuarded([this] { ShowHelpModeless(this, m_helpForm); });
}

void TMainForm::BuClearClick() {
    shell::RunGuarded([this] {
        if (MesDialog(MesContinue | MesCancel,
                      QStringLiteral("\nВы действительно хотите очистить все введенные данные ?"),
                      MesDefault::Cancel) != MesContinue)
            return;
        m_delegate->CommitOpenEditor();
        m_model.ClearInputs();
    });
    ShowInputs();
    ShowTotals();
}

void TMainForm::BuPrintClick() {
    shell::RunGuarded([this] {
        // A price typed but not yet confirmed goes onto the page.
        m_delegate->CommitOpenEditor();
        TFPrintForm* preview = PreviewWindow();
        if (preview == nullptr)
            throw std::logic_error("Окно предварительного просмотра не создано");
        print::PreviewMaterialsPage(m_model, *preview, this);
    });
    ShowTotals();
}
