#include "quotebook/quote_details_dialog.h"

#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include "quotes/quote_index.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"

namespace shell {

namespace {
// What a details field holds at most: a name, a phone, a car, a plate or VIN; a note a few lines.
constexpr int kFieldLength = 200;
constexpr int kNoteLength = 2000;
} // namespace

QuoteDetailsDialog::QuoteDetailsDialog(const storage::QuoteHeader& details, Purpose purpose, QWidget* parent,
                                       Memory memory)
    : QDialog(parent), m_details(details), m_memory(std::move(memory)) {
    setObjectName(QStringLiteral("QuoteDetails"));
    setFont(typefaces::WindowFont(13));
    auto* introLabel = new QLabel(Introduce(purpose), this);
    introLabel->setObjectName(QStringLiteral("QuoteDetailsIntro"));

    // The fields in the order they are shown, under their captions.
    const struct {
        const char* caption;
        QLineEdit** edit;
        const char* name;
        const QString& text;
    } fields[] = {
        {"&Заказчик:", &m_customer, "EdCustomer", m_details.customer},
        {"&Телефон:", &m_phone, "EdPhone", m_details.phone},
        {"&Автомобиль:", &m_car, "EdCar", m_details.car},
        {"&Госномер или VIN:", &m_plate, "EdPlate", m_details.plate},
    };
    for (const auto& field : fields) {
        auto* edit = new QLineEdit(field.text.left(kFieldLength), this);
        edit->setObjectName(QString::fromLatin1(field.name));
        edit->setMaxLength(kFieldLength);
        edit->setMinimumWidth(320);
        *field.edit = edit;
    }
    BuildNote();
    OfferCompletions();

    auto* form = new QFormLayout;
    for (const auto& field : fields)
        form->addRow(QString::fromUtf8(field.caption), *field.edit);
    form->addRow(QStringLiteral("&Примечание:"), m_note);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("QuoteDetailsNotice"));
    m_notice->setWordWrap(true);
    {
        QPalette p = m_notice->palette();
        p.setColor(QPalette::WindowText, Qt::darkRed);
        m_notice->setPalette(p);
    }
    m_notice->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(introLabel);
    layout->addLayout(form);
    layout->addWidget(m_notice);
    layout->addWidget(buttons);
    m_customer->setFocus();
}

QString QuoteDetailsDialog::Introduce(Purpose purpose) {
    switch (purpose) {
    case Purpose::New:
        setWindowTitle(QStringLiteral("Сохранить расчет"));
        return QStringLiteral("Расчет будет сохранен в журнале под следующим номером.");
    case Purpose::Again: {
        setWindowTitle(QStringLiteral("Сохранить расчет № %1").arg(m_details.number));
        QString whose =
            m_details.customer.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_details.customer);
        return QStringLiteral("Изменения будут сохранены в расчете № %1%2.\nРасчет для другого заказчика "
                              "сохраните как новый (Ctrl+Shift+S).")
            .arg(m_details.number, whose);
    }
    case Purpose::AsNew: {
        setWindowTitle(QStringLiteral("Сохранить как новый расчет"));
        const QString intro =
            QStringLiteral("Расчет будет сохранен в журнале под следующим номером;\n%1 останется как был.")
                .arg(m_details.number.isEmpty() ? QStringLiteral("открытый расчет")
                                                : QStringLiteral("расчет № %1").arg(m_details.number));
        // The same car for another customer.
        m_details.customer.clear();
        m_details.phone.clear();
        m_details.plate.clear();
        m_details.note.clear();
        return intro;
    }
    }
    return {};
}

void QuoteDetailsDialog::BuildNote() {
    m_note = new QPlainTextEdit(m_details.note.left(kNoteLength), this);
    m_note->setObjectName(QStringLiteral("EdNote"));
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(72);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        if (m_note->toPlainText().size() > kNoteLength) {
            QTextCursor cursor = m_note->textCursor();
            m_note->setPlainText(m_note->toPlainText().left(kNoteLength));
            cursor.movePosition(QTextCursor::End);
            m_note->setTextCursor(cursor);
        }
    });
}

void QuoteDetailsDialog::OfferCompletions() {
    // Completion from the book, kept up to date while the book is read.
    auto completer = [this](const char* name, QLineEdit* edit) {
        auto* completer = new QCompleter(new QStringListModel(this), this);
        completer->setObjectName(QString::fromLatin1(name));
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        edit->setCompleter(completer);
        return completer;
    };
    QCompleter* cars = completer("CarCompleter", m_car);
    QCompleter* customers = completer("CustomerCompleter", m_customer);
    connect(cars, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& name) { CarChosen(name); });
    connect(customers, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& name) { CustomerChosen(name); });
    // The completions follow the text typed, best first (KnownDetails): a text matched only inside
    // another customer's name never comes before one that starts it. They are ranked before the line
    // edit completes: its filter keeps the order of the list.
    connect(m_car, &QLineEdit::textEdited, this, [this](const QString& text) {
        static_cast<QStringListModel*>(m_car->completer()->model())
            ->setStringList(Known().CarCompletions(text, m_customer->text()));
    });
    connect(m_customer, &QLineEdit::textEdited, this, [this](const QString& text) {
        static_cast<QStringListModel*>(m_customer->completer()->model())
            ->setStringList(Known().CustomerCompletions(text, m_car->text()));
    });
    connect(m_car, &QLineEdit::editingFinished, this, [this] { CarChosen(m_car->text()); });
    connect(m_customer, &QLineEdit::editingFinished, this, [this] { CustomerChosen(m_customer->text()); });
    if (m_memory.index != nullptr) {
        // The book is learnt once, when the dialog is on the screen or the first text is typed; then
        // each change of it, entry by entry, as its list tells them. A dialog accepted and not yet gone
        // (its save changes the book) ranks nothing for nobody.
        connect(m_memory.index, &quotes::QuoteIndex::entriesChanged, this, [this] {
            if (isVisible() && m_painted)
                Offer();
            else
                m_offerWhenShown = true;
        });
    }
}

const quotes::KnownDetails& QuoteDetailsDialog::Known() {
    if (m_known == nullptr) {
        if (m_memory.known) {
            m_known = &m_memory.known();
        } else {
            if (m_memory.index != nullptr) {
                m_learnt = quotes::KnownDetails(*m_memory.index);
                quotes::Follow(*m_memory.index, m_learnt, this);
            }
            m_known = &m_learnt;
        }
    }
    return *m_known;
}

bool QuoteDetailsDialog::event(QEvent* event) {
    const bool firstPaint = event->type() == QEvent::Paint && !m_painted;
    const bool handled = QDialog::event(event);
    if (firstPaint) {
        // Once the dialog is painted: the book looked at again (its quotes come as they are read, and
        // the completions follow), what it knows learnt and the completions ranked.
        m_painted = true;
        if (m_memory.index != nullptr) {
            QTimer::singleShot(0, this, [this] {
                m_offerWhenShown = false;
                m_memory.index->Refresh();
                Offer();
            });
        }
    }
    return handled;
}

void QuoteDetailsDialog::showEvent(QShowEvent* event) {
    if (m_offerWhenShown && m_painted) {
        // Shown again after the book changed (the first showing ranks them once painted).
        m_offerWhenShown = false;
        QTimer::singleShot(0, this, [this] { Offer(); });
    }
    QDialog::showEvent(event);
}

void QuoteDetailsDialog::Offer() {
    static_cast<QStringListModel*>(m_car->completer()->model())
        ->setStringList(Known().CarCompletions(m_car->text(), m_customer->text()));
    static_cast<QStringListModel*>(m_customer->completer()->model())
        ->setStringList(Known().CustomerCompletions(m_customer->text(), m_car->text()));
}

void QuoteDetailsDialog::CarChosen(const QString& name) {
    FillPlate();
    const quotes::KnownDetails::Car* known = Known().FindCar(name);
    if (known == nullptr || !m_memory.dimensionsEmpty || !m_memory.takeDimensions)
        return;
    const quotes::KnownDetails::Car car = *known; // the book may be read again while the question waits
    const QString key = quotes::KnownDetails::Key(name);
    if (key == m_carOffered || !m_memory.dimensionsEmpty())
        return;
    m_carOffered = key; // asked once for a car
    QMessageBox box(QMessageBox::Question, ApplicationTitle(),
                    QStringLiteral("Размеры не введены. Взять размеры автомобиля «%1» из расчета № %2?")
                        .arg(car.name, car.latestNumber),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("CarDimensionsQuestion"));
    QPushButton* take = box.addButton(QStringLiteral("Взять размеры"), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(QStringLiteral("Не брать"), QMessageBox::RejectRole);
    box.setDefaultButton(take);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() == take)
        RunGuarded([&] { m_memory.takeDimensions(car.latestFile); });
}

void QuoteDetailsDialog::CustomerChosen(const QString& name) {
    const quotes::KnownDetails::Customer* customer = Known().FindCustomer(name);
    if (customer == nullptr)
        return;
    if (m_phone->text().trimmed().isEmpty())
        m_phone->setText(customer->phone);
    FillPlate();
}

void QuoteDetailsDialog::FillPlate() {
    if (!m_plate->text().trimmed().isEmpty())
        return;
    const QString plate = Known().PlateOf(m_customer->text(), m_car->text());
    if (!plate.isEmpty())
        m_plate->setText(plate);
}

QuoteDetailsDialog::~QuoteDetailsDialog() {
    // The edits lose their focus while the dialog's widgets are taken down, and finish their editing
    // then: nothing is chosen from a dialog being destroyed.
    for (QLineEdit* edit : {m_car, m_customer})
        disconnect(edit, nullptr, this, nullptr);
}

storage::QuoteHeader QuoteDetailsDialog::Details() const {
    storage::QuoteHeader details = m_details;
    details.customer = m_customer->text().trimmed();
    details.phone = m_phone->text().trimmed();
    details.car = m_car->text().trimmed();
    details.plate = m_plate->text().trimmed();
    details.note = m_note->toPlainText().trimmed();
    return details;
}

void QuoteDetailsDialog::ShowNotice(const QString& text) {
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

} // namespace shell
