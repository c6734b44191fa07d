#pragma once
// «Реквизиты мастерской»: the workshop's details that head its estimate (model/workshop_details.h) —
// its name, address, phone, e-mail, ИНН and other lines, its logo (a PNG or JPEG picture), who signs,
// VAT and how long a quote is valid. «ОК» stores them with the shop's lists in the book's folder, so
// that every seat prints the same; details that cannot be read are said and never written over.

#include <QDialog>

#include "model/workshop_details.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace shell {

class WorkshopDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    // The details stored for the book `folder` (the seat's own without it).
    explicit WorkshopDetailsDialog(QString folder, QWidget* parent = nullptr);

    // The details as the dialog shows them, and showing some.
    model::WorkshopDetails Shown() const;
    void Show(const model::WorkshopDetails& details);
    // Takes the picture of `fileName` as the logo; false with the reason said when it is no PNG or JPEG
    // picture or is too large.
    bool TakeLogo(const QString& fileName);

    void accept() override;

  private:
    void ShowLogo();

    QString m_folder;
    bool m_writable = true;
    QByteArray m_logo;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_inn = nullptr;
    QPlainTextEdit* m_otherLines = nullptr;
    QLabel* m_logoView = nullptr;
    QPushButton* m_removeLogo = nullptr;
    QLineEdit* m_signer = nullptr;
    QComboBox* m_vat = nullptr;
    QDoubleSpinBox* m_vatRate = nullptr;
    QSpinBox* m_validDays = nullptr;
    QLabel* m_problem = nullptr;
};

} // namespace shell
