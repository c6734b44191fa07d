#pragma once
// The details of a quote asked when it is saved: customer, phone, car, plate or VIN and a note. Saving
// a quote that was opened says whose quote it is, so that another customer's quote is saved as a new
// one («Сохранить как новый») rather than over it.
//
// What the book knows helps: the car's name and the customer are completed from the book's quotes (any
// part of the name, whatever its letter case), the likeliest first (quotes/known_details.h): a customer
// of the car typed first, a name starting with the text before one that only holds it, then the one
// quoted more often and more recently. Choosing a car the book knows, while the window's
// dimensions are empty, offers to take the dimensions (and the door count, when none is set) of that
// car's latest quote; materials and options stay the workshop's choice. A customer the book knows fills
// the phone, and the plate of the same car, where they are empty.

#include <QDialog>
#include <QPointer>

#include <functional>

#include "quotes/known_details.h"

#include "storage/quote_file.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quotes {
class QuoteIndex;
}

namespace shell {

// What the book knows and what the window can take from it.
struct QuoteDetailsMemory {
    quotes::QuoteIndex* index = nullptr; // the book's quotes, followed as they are read
    // What the book knows, kept following the index by its owner (the quote session), asked for only
    // once the dialog is on the screen (learning a book of thousands of quotes takes milliseconds the
    // user should not wait for to see it); without it the dialog learns the index itself, then too.
    std::function<const quotes::KnownDetails&()> known;
    std::function<bool()> dimensionsEmpty;
    std::function<void(const QString& file)> takeDimensions; // of the quote `file`
};

class QuoteDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Purpose {
        New,   // a new calculation saved as a new quote
        Again, // the quote `details` saved again, under its number
        AsNew, // what is shown saved as a new quote, for another customer
    };
    using Memory = QuoteDetailsMemory;
    // Shows `details` (a quote's customer, phone, car, plate and note) for editing.
    QuoteDetailsDialog(const storage::QuoteHeader& details, Purpose purpose, QWidget* parent = nullptr,
                       Memory memory = {});
    ~QuoteDetailsDialog() override;
    // The header given, with the fields as edited.
    storage::QuoteHeader Details() const;
    // A line above the buttons telling what the user should know before saving (materials without a
    // price); none when `text` is empty. It does not stop the save.
    void ShowNotice(const QString& text);

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Captions the window for `purpose` and gives the text above the fields; saving as new clears the
    // customer's fields.
    QString Introduce(Purpose purpose);
    void BuildNote();
    // The car's and the customer's completions from the book.
    void OfferCompletions();
    // What the book knows: learnt on the first call.
    const quotes::KnownDetails& Known();
    // Offers the completions of what is known for the texts typed.
    void Offer();
    void CarChosen(const QString& name);
    void CustomerChosen(const QString& name);
    void FillPlate();

    storage::QuoteHeader m_details;
    Memory m_memory;
    quotes::KnownDetails m_learnt;                 // when the memory brings none
    const quotes::KnownDetails* m_known = nullptr; // none learnt yet
    bool m_painted = false;                        // the dialog was on the screen once
    bool m_offerWhenShown = false;                 // the book changed while the dialog was hidden
    QString m_carOffered; // the car whose dimensions were last offered (KnownDetails::Key)
    QLineEdit* m_customer = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_car = nullptr;
    QLineEdit* m_plate = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_notice = nullptr;
};

} // namespace shell
