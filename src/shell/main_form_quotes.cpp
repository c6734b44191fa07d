// The calculation window's quote commands: saving the shown calculation as a quote, a new calculation,
// opening a quote, a quote's PDF, deleting one; the quote book and the keys that open it.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include <optional>

#include "model/main_form_model.h"
#include "print/fprint_form.h"
#include "print/page_renderer.h"
#include "print/specification_page.h"
#include "shell/common.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "shell/quote_book.h"
#include "storage/quote_file.h"

namespace {

QString Utf8(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// "№ 2026-003" for a quote with a number; the file's name otherwise (a settings file opened as one).
QString QuoteName(const model::MainFormModel::ShownQuote& quote) {
    if (!quote.header.number.isEmpty())
        return QStringLiteral("№ %1").arg(quote.header.number);
    return QStringLiteral("«%1»").arg(QFileInfo(quote.file).fileName());
}

// The quote in `file`; nothing, after a message headed by `failure`, when it cannot be read.
std::optional<storage::Quote> ReadOrSay(const QString& file, const QString& failure) {
    try {
        return storage::ReadQuote(file);
    } catch (const storage::StorageError& error) {
        ShowError(failure + QLatin1Char('\n') + Utf8(error));
        return std::nullopt;
    }
}

} // namespace

QString TMainForm::QuoteFolder() const {
    return storage::QuoteBookFolder();
}

shell::QuoteBook* TMainForm::QuoteBookWindow() const {
    return m_quoteBook.data();
}

void TMainForm::WireQuoteCommands(QWidget* heading) {
    auto* book = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
    connect(book, &QShortcut::activated, this, &TMainForm::BuQuoteBookClick);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] { SaveQuote(); });

    // The heading band's own menu: the one place besides the keys where the book is found.
    heading->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(heading, &QWidget::customContextMenuRequested, this, [this, heading](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("HeadingMenu"));
        menu.addAction(QStringLiteral("Журнал расчётов..."), QKeySequence(Qt::CTRL | Qt::Key_J), this,
                       &TMainForm::BuQuoteBookClick);
        menu.addAction(QStringLiteral("Сохранить расчёт..."), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                       [this] { SaveQuote(); });
        menu.exec(heading->mapToGlobal(at));
    });
}

void TMainForm::BuQuoteBookClick() {
    shell::RunGuarded([this] {
        if (!m_quoteBook) {
            m_quoteBook = new shell::QuoteBook(this, QuoteFolder());
            connect(this, &TMainForm::quoteStateChanged, m_quoteBook.data(), &shell::QuoteBook::ShowState);
        }
        m_quoteBook->show();
        m_quoteBook->raise();
        m_quoteBook->activateWindow();
    });
}

bool TMainForm::LeaveQuote() {
    if (!m_model.QuoteChanged())
        return true;
    QMessageBox box(
        QMessageBox::Question, shell::ApplicationTitle(),
        QStringLiteral("Расчет %1 изменен. Сохранить изменения?").arg(QuoteName(*m_model.Quote())),
        QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("LeaveQuoteQuestion"));
    QPushButton* save = box.addButton(QStringLiteral("Сохранить"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Не сохранять"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveQuote();
    return box.clickedButton() == discard;
}

bool TMainForm::SaveQuote() {
    bool saved = false;
    Guarded([&] {
        m_delegate->CommitOpenEditor(); // a price being typed belongs to the quote
        const auto& shown = m_model.Quote();
        shell::QuoteDetailsDialog dialog(shown ? shown->header : storage::QuoteHeader{}, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        storage::QuoteHeader header = dialog.Details();
        header.present = true;
        QString file;
        try {
            header.totalCost = QString::fromStdString(m_model.CostTotalText());
            header.totalWeight = QString::fromStdString(m_model.WeightTotalText());
            header.decimalSeparator = m_model.DecimalSeparator();
            const storage::StoredValues values = m_model.ValuesNow();
            if (shown && shown->header.present) {
                // saved again in its own file, under its number and date
                file = storage::SaveQuoteAgain(shown->file, {header, values});
            } else { // a new quote (also for a settings file that was opened as one)
                const storage::SavedQuote saved =
                    storage::SaveNewQuote(QuoteFolder(), {header, values}, QDate::currentDate());
                file = saved.file;
                header = saved.header;
                if (!saved.notice.isEmpty())
                    ShowError(saved.notice);
            }
            m_model.QuoteSaved(file, header, values);
            saved = true;
        } catch (const storage::StorageError& error) {
            // The calculation stays as it is in the window: nothing is lost.
            ShowError(QStringLiteral("Расчет не сохранен.\n%1").arg(Utf8(error)));
        }
    });
    emit quoteStateChanged();
    return saved;
}

bool TMainForm::NewCalculation() {
    if (!LeaveQuote())
        return false;
    Guarded([this] {
        m_delegate->CommitOpenEditor();
        m_model.NewCalculation();
    });
    ShowInputs();
    ShowTotals(); // tells the book as well
    return true;
}

bool TMainForm::OpenQuote(const QString& file) {
    if (!LeaveQuote())
        return false;
    bool opened = false;
    Guarded([&] {
        m_delegate->CommitOpenEditor();
        const std::optional<storage::Quote> quote = ReadOrSay(file, QStringLiteral("Расчет не открыт."));
        if (!quote)
            return;
        m_model.OpenQuote(file, *quote);
        opened = true;
    });
    ShowInputs();
    ShowTotals(); // tells the book as well
    return opened;
}

bool TMainForm::ExportQuotePdf(const QString& file, const QString& pdfFile) {
    bool written = false;
    Guarded([&] {
        const std::optional<storage::Quote> quote = ReadOrSay(file, QStringLiteral("PDF не записан."));
        if (!quote)
            return;
        // The quote as it was saved, in a model of its own: the window keeps what it shows.
        model::MainFormModel quoted(m_model.DecimalSeparator());
        quoted.OpenOnlyQuote(file, *quote);
        const print::Specification specification = print::SpecificationOf(quoted);
        QString error;
        if (!print::WriteSpecificationPdf(specification.pages, pdfFile, &error, specification.title)) {
            ShowError(QStringLiteral("PDF не записан.\n%1").arg(error));
            return;
        }
        written = true;
    });
    return written;
}

bool TMainForm::DeleteQuote(const QString& file) {
    QString name = QFileInfo(file).fileName();
    try {
        const storage::QuoteHeader header = storage::ReadQuote(file).header;
        if (!header.number.isEmpty())
            name = QStringLiteral("№ %1").arg(header.number);
    } catch (const storage::StorageError&) {
        // a damaged quote can be deleted all the same
    }
    if (MesDialog(MesContinue | MesCancel, QStringLiteral("\nУдалить расчет %1 в корзину?").arg(name),
                  MesDefault::Cancel) != MesContinue)
        return false;
    QFile quote(file);
    if (!quote.moveToTrash()) {
        ShowError(QStringLiteral("Расчет не удален: не удается переместить файл %1 в корзину (%2).")
                      .arg(file, quote.errorString()));
        return false;
    }
    if (m_model.Quote() && QFileInfo(m_model.Quote()->file) == QFileInfo(file))
        m_model.ForgetQuote(); // the window still shows it, as a calculation not saved
    emit quoteStateChanged();
    return true;
}
