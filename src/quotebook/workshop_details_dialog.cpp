/*
 * Edits the workshop's details (name, contacts, further lines, logo, signer, VAT and how long an
 * estimate holds) and stores them through model::ShopLists in the given folder. The constructor
 * builds the form and loads the stored details; if they cannot be read the form shows empty values
 * with the reason, OK is disabled and m_writable is cleared so accept never stores. Show fills the
 * widgets from a WorkshopDetails and Shown reads them back trimmed. The logo lives as raw bytes in
 * m_logo, checked by TakeLogo and drawn by ShowLogo.
 */
#include "quotebook/workshop_details_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

#include "model/shop_lists.h"
#include "print/estimate_page.h"
#include "storage/form_storage.h"
#include "widgets/common.h"

namespace shell {

namespace {
// Size of the logo preview; the image is scaled 4 pixels smaller each way so it fits inside the
// frame.
constexpr int kLogoViewWidth = 160;
constexpr int kLogoViewHeight = 64;
} // namespace

WorkshopDetailsDialog::WorkshopDetailsDialog(QString folder, QWidget* parent)
    : QDialog(parent), m_folder(std::move(folder)) {
    setObjectName(QStringLiteral("WorkshopDetailsDialog"));
    setWindowTitle(QStringLiteral("Реквизиты мастерской"));

    auto line = [this](const char* name, const QString& placeholder = {}) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        edit->setMinimumWidth(360);
        return edit;
    };
    m_name = line("WorkshopName", QStringLiteral("ООО «Тихий салон»"));
    m_address = line("WorkshopAddress");
    m_phone = line("WorkshopPhone");
    m_email = line("WorkshopEmail");
    m_inn = line("WorkshopInn");
    m_otherLines = new QPlainTextEdit(this);
    m_otherLines->setObjectName(QStringLiteral("WorkshopOtherLines"));
    m_otherLines->setPlaceholderText(
        QStringLiteral("ОГРН, КПП, банк, расчетный счет - каждое с новой строки"));
    m_otherLines->setTabChangesFocus(true);
    // Four text lines plus 12 pixels for the frame and margins.
    m_otherLines->setFixedHeight(m_otherLines->fontMetrics().lineSpacing() * 4 + 12);

    m_logoView = new QLabel(this);
    m_logoView->setObjectName(QStringLiteral("WorkshopLogo"));
    m_logoView->setFixedSize(kLogoViewWidth, kLogoViewHeight);
    m_logoView->setAlignment(Qt::AlignCenter);
    m_logoView->setFrameShape(QFrame::StyledPanel);
    auto* chooseLogo = new QPushButton(QStringLiteral("Выбрать..."), this);
    chooseLogo->setObjectName(QStringLiteral("BuChooseLogo"));
    chooseLogo->setAutoDefault(false);
    m_removeLogo = new QPushButton(QStringLiteral("Убрать"), this);
    m_removeLogo->setObjectName(QStringLiteral("BuRemoveLogo"));
    m_removeLogo->setAutoDefault(false);
    connect(chooseLogo, &QPushButton::clicked, this, [this] {
        // The file dialog starts in the shop's folder; a cancelled dialog gives an empty name,
        // which is ignored.
        const QString file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Логотип мастерской"), m_folder,
                                         QStringLiteral("Рисунки PNG и JPEG (*.png *.jpg *.jpeg)"));
        if (!file.isEmpty())
            TakeLogo(file);
    });
    connect(m_removeLogo, &QPushButton::clicked, this, [this] {
        // Clearing the bytes makes ShowLogo show «нет» and disable this button.
        m_logo.clear();
        ShowLogo();
    });
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(m_logoView);
    auto* logoButtons = new QVBoxLayout;
    logoButtons->addWidget(chooseLogo);
    logoButtons->addWidget(m_removeLogo);
    logoButtons->addStretch(1);
    logoRow->addLayout(logoButtons);
    logoRow->addStretch(1);

    m_signer = line("WorkshopSigner", QStringLiteral("Мастер Иванов И. И."));
    m_vat = new QComboBox(this);
    m_vat->setObjectName(QStringLiteral("WorkshopVat"));
    // Index 1 means VAT included; Show and Shown map the mode to and from this index.
    m_vat->addItems({QStringLiteral("Без НДС"), QStringLiteral("НДС включен в цены, ставка")});
    m_vatRate = new QDoubleSpinBox(this);
    m_vatRate->setObjectName(QStringLiteral("WorkshopVatRate"));
    m_vatRate->setRange(0, 99);
    m_vatRate->setDecimals(0);
    m_vatRate->setSuffix(QStringLiteral(" %"));
    // The rate is only editable with VAT included, yet Shown reads it in both modes.
    connect(m_vat, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_vatRate->setEnabled(index == 1); });
    auto* vatRow = new QHBoxLayout;
    vatRow->addWidget(m_vat);
    vatRow->addWidget(m_vatRate);
    vatRow->addStretch(1);
    m_validDays = new QSpinBox(this);
    m_validDays->setObjectName(QStringLiteral("WorkshopValidDays"));
    m_validDays->setRange(0, 365);
    m_validDays->setSuffix(QStringLiteral(" дн."));
    // At 0 the box shows «не указывать» instead of a number.
    m_validDays->setSpecialValueText(QStringLiteral("не указывать"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Название:"), m_name);
    form->addRow(QStringLiteral("&Адрес:"), m_address);
    form->addRow(QStringLiteral("&Телефон:"), m_phone);
    form->addRow(QStringLiteral("&E-mail:"), m_email);
    form->addRow(QStringLiteral("&ИНН:"), m_inn);
    form->addRow(QStringLiteral("Другие &строки:"), m_otherLines);
    form->addRow(QStringLiteral("Логотип:"), logoRow);
    form->addRow(QStringLiteral("&Подписывает:"), m_signer);
    form->addRow(QStringLiteral("НДС:"), vatRow);
    form->addRow(QStringLiteral("Смета &действительна:"), m_validDays);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("WorkshopDetailsProblem"));
    m_problem->setWordWrap(true);
    m_problem->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);

    try {
        storage::FormStorage seat;
        Show(model::ShopLists(m_folder, seat).Details());
    } catch (const storage::StorageError& error) {
        // The details stay unread: empty fields are shown, with the storage error's text and OK
        // disabled, so nothing can overwrite the file.
        m_writable = false;
        Show({});
        m_problem->setText(
            QStringLiteral("%1.\nРеквизиты не будут записаны.").arg(QString::fromUtf8(error.what())));
        m_problem->show();
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
}

model::WorkshopDetails WorkshopDetailsDialog::Shown() const {
    model::WorkshopDetails details;
    details.name = m_name->text().trimmed();
    details.address = m_address->text().trimmed();
    details.phone = m_phone->text().trimmed();
    details.email = m_email->text().trimmed();
    details.inn = m_inn->text().trimmed();
    // Blank lines are dropped and each kept line trimmed: "a\n\n  b " gives "a" and "b".
    for (const QString& text : m_otherLines->toPlainText().split(QLatin1Char('\n')))
        if (!text.trimmed().isEmpty())
            details.otherLines << text.trimmed();
    details.logo = m_logo;
    details.signer = m_signer->text().trimmed();
    details.vat = m_vat->currentIndex() == 1 ? model::VatMode::Included : model::VatMode::None;
    details.vatRate = m_vatRate->value();
    details.validDays = m_validDays->value();
    return details;
}

void WorkshopDetailsDialog::Show(const model::WorkshopDetails& details) {
    m_name->setText(details.name);
    m_address->setText(details.address);
    m_phone->setText(details.phone);
    m_email->setText(details.email);
    m_inn->setText(details.inn);
    m_otherLines->setPlainText(details.otherLines.join(QLatin1Char('\n')));
    m_logo = details.logo;
    ShowLogo();
    m_signer->setText(details.signer);
    m_vat->setCurrentIndex(details.vat == model::VatMode::Included ? 1 : 0);
    m_vatRate->setValue(details.vatRate);
    // The enabled state is set here too, because setCurrentIndex emits no signal when the index
    // does not change.
    m_vatRate->setEnabled(details.vat == model::VatMode::Included);
    m_validDays->setValue(details.validDays);
}

bool WorkshopDetailsDialog::TakeLogo(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Не удается прочитать файл '%1': %2").arg(fileName, file.errorString()));
        return false;
    }
    // The size is checked before reading, so a file that is too big is never read in. The size
    // shown is rounded up to whole kilobytes: 1025 bytes gives (1025 + 1023) / 1024 = 2 KB.
    if (file.size() > model::kMaxLogoBytes) {
        ShowError(
            QStringLiteral("Рисунок '%1' слишком велик (%2 КБ): для логотипа нужен файл не больше %3 КБ. "
                           "Уменьшите рисунок в графическом редакторе.")
                .arg(fileName)
                .arg((file.size() + 1023) / 1024)
                .arg(model::kMaxLogoBytes / 1024));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The bytes must decode through print::LogoImage; on any failure m_logo keeps the previous
    // logo.
    if (print::LogoImage(bytes).isNull()) {
        ShowError(
            QStringLiteral("Файл '%1' не является рисунком PNG или JPEG, или он поврежден.").arg(fileName));
        return false;
    }
    m_logo = bytes;
    ShowLogo();
    return true;
}

void WorkshopDetailsDialog::ShowLogo() {
    const QImage image = print::LogoImage(m_logo);
    // Remove stays enabled whenever bytes are held, even if they do not decode.
    m_removeLogo->setEnabled(!m_logo.isEmpty());
    if (image.isNull()) {
        m_logoView->setPixmap({});
        m_logoView->setText(QStringLiteral("нет"));
        return;
    }
    m_logoView->setText({});
    m_logoView->setPixmap(QPixmap::fromImage(image.scaled(kLogoViewWidth - 4, kLogoViewHeight - 4,
                                                          Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void WorkshopDetailsDialog::accept() {
    if (!m_writable)
        return;
    try {
        storage::FormStorage seat;
        model::ShopLists(m_folder, seat).StoreDetails(Shown());
    } catch (const storage::StorageError& e) {
        // A failed store keeps the dialog open with the reason, so the user can try again or
        // cancel.
        ShowError(QStringLiteral("Реквизиты мастерской не сохранены.\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    QDialog::accept();
}

} // namespace shell
