#pragma once
// The details of a quote asked when it is saved: customer, phone, car, plate or VIN and a note. Saving
// a quote that was opened says whose quote it is, so that another customer's quote is saved as a new
// one («Сохранить как новый») rather than over it.

#include <QDialog>

#include "storage/quote_file.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace shell {

class QuoteDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Purpose {
        New,   // a new calculation saved as a new quote
        Again, // the quote `details` saved again, under its number
        AsNew, // what is shown saved as a new quote, for another customer
    };
    // Shows `details` (a quote's customer, phone, car, plate and note) for editing.
    QuoteDetailsDialog(const storage::QuoteHeader& details, Purpose purpose, QWidget* parent = nullptr);
    // The header given, with the fields as edited.
    storage::QuoteHeader Details() const;

  private:
    storage::QuoteHeader m_details;
    QLineEdit* m_customer = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_car = nullptr;
    QLineEdit* m_plate = nullptr;
    QPlainTextEdit* m_note = nullptr;
};

} // namespace shell
