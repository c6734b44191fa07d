/*
 * Carries out each command the windows run on quotes. A private body asks the user through modal
 * boxes, calls the session, and turns a StorageError into an error box. Each public command wraps
 * its body in Guarded, so any other exception also ends as false. Save loops on conflicts, asking
 * each time, until it saves, the user cancels or storage fails. Leave comes before anything that
 * replaces what is shown, and may itself run Save. The last two commands run under RunGuarded on
 * their own.
 */
#include "quotebook/quote_commands.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <optional>

#include "model/main_form_model.h"
#include "print/materials_page.h"
#include "print/page_renderer.h"
#include "quotebook/quote_details_dialog.h"
#include "quotes/quote_session.h"
#include "widgets/common.h"

namespace shell {

namespace {

// The exception's text is read as UTF-8, so messages thrown in Russian show as written.
QString Utf8(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// The customer and car of a header, "Иванов Иван, Лада Веста", or nothing.
QString Whose(const storage::QuoteHeader& header) {
    // Each part is trimmed and an empty one left out: customer "Иванов" with no car gives "Иванов"
    // with no trailing comma, and both empty give an empty string.
    QStringList who;
    for (const QString& part : {header.customer.trimmed(), header.car.trimmed()})
        if (!part.isEmpty())
            who << part;
    return who.join(QStringLiteral(", "));
}

// Asks `text` with the buttons given (the first the default, the last the escape); the index of the
// button pressed.
int Ask(QWidget* parent, const char* name, const QString& text, const QStringList& buttons,
        int defaultButton) {
    // The last button takes RejectRole and is the escape button, so Esc or closing the box returns
    // its index: with {"Удалить", "Отмена"}, Esc gives 1. indexOf gives -1 for a button not among
    // them.
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text, QMessageBox::NoButton, parent);
    box.setObjectName(QString::fromLatin1(name));
    QList<QPushButton*> made;
    for (int i = 0; i < buttons.size(); ++i)
        made << box.addButton(buttons[i],
                              i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    box.setDefaultButton(made.value(defaultButton));
    box.setEscapeButton(made.last());
    box.exec();
    return static_cast<int>(made.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

// Runs a command from a window's handler. The command answers the failures it expects (a quote that
// cannot be written or read) itself; anything else (a fault of the program, memory running out) is
// shown in the program's error box, the command counted as failed, and never reaches Qt's event loop.
template <typename Command> bool Guarded(Command&& command) {
    // done stays false when RunGuarded catches an exception before the command returns.
    bool done = false;
    RunGuarded([&] { done = command(); });
    return done;
}

// The commands' own bodies, run guarded by the commands of the header.
bool Leave(quotes::QuoteSession& session, QWidget* parent);
bool ShowFile(quotes::QuoteSession& session, const QString& file, QWidget* parent);
bool StartLike(quotes::QuoteSession& session, const QString& file, QWidget* parent);
bool MoveToTrash(quotes::QuoteSession& session, const QString& file, QWidget* parent);

bool Save(quotes::QuoteSession& session, QWidget* parent, bool asNew) {
    session.TakePendingInput(); // a price being typed counts
    const auto& shown = session.Quote();
    // A save again needs a shown quote whose header is present. A new calculation, or asNew, takes
    // the other purposes of the dialog.
    const bool again = !asNew && shown && shown->header.present;
    QuoteDetailsDialog::Memory memory;
    // The lambdas hold the session by reference; the dialog lives only inside this call.
    memory.index = &session.Index();
    memory.known = [&session]() -> const quotes::KnownDetails& { return session.Known(); };
    memory.dimensionsEmpty = [&session] { return session.Model().DimensionsEmpty(); };
    memory.takeDimensions = [&session](const QString& file) { session.TakeCarDimensions(file); };
    QuoteDetailsDialog dialog(session.DetailsToSave(),
                              again   ? QuoteDetailsDialog::Purpose::Again
                              : asNew ? QuoteDetailsDialog::Purpose::AsNew
                                      : QuoteDetailsDialog::Purpose::New,
                              parent, std::move(memory));
    // An empty notice leaves the dialog's notice label hidden.
    dialog.ShowNotice(QString::fromStdString(session.Model().MissingPricesNotice()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The details are read once; every retry after a conflict saves the same details without
    // showing the dialog again.
    const storage::QuoteHeader details = dialog.Details();
    std::optional<storage::QuoteConflict> overtaken;
    // Each pass saves once. Answer 0 sets asNew, so the next pass calls SaveAsNew. Answer 1,
    // offered only for a Changed conflict, keeps the conflict, so the next pass calls
    // SaveReplacing. Anything else cancels.
    for (;;) {
        try {
            // asNew is tested first, so once the user has chosen a new number, a kept conflict no
            // longer matters.
            const QString notice = asNew       ? session.SaveAsNew(details)
                                   : overtaken ? session.SaveReplacing(details, *overtaken)
                                               : session.Save(details);
            if (!notice.isEmpty())
                QMessageBox::information(parent, ApplicationTitle(), notice);
            return true;
        } catch (const storage::QuoteConflict& conflict) {
            // Another seat saved or deleted it meanwhile (again, perhaps, while the user was asked).
            overtaken.reset();
            const bool changed = conflict.Collision() == storage::QuoteCollision::Changed;
            const QString text =
                changed ? QStringLiteral("%1.\nСохранить ваш расчет как новый (с новым номером) или заменить "
                                         "им расчет, сохраненный на другом рабочем месте?")
                              .arg(Utf8(conflict))
                        : QStringLiteral("%1.\nСохранить ваш расчет как новый (с новым номером)?")
                              .arg(Utf8(conflict));
            const QStringList buttons =
                changed ? QStringList{QStringLiteral("Сохранить как новый"), QStringLiteral("Заменить"),
                                      QStringLiteral("Отмена")}
                        : QStringList{QStringLiteral("Сохранить как новый"), QStringLiteral("Отмена")};
            // The default is «Сохранить как новый». For a deleted quote, answer 1 is «Отмена», and
            // `changed && answer == 1` is false, so it cancels.
            const int answer = Ask(parent, "SaveConflictQuestion", text, buttons, 0);
            if (answer == 0)
                asNew = true;
            else if (changed && answer == 1)
                overtaken = conflict;
            else
                return false;
        } catch (const storage::StorageError& error) {
            // A QuoteConflict is matched by the handler above before this one is tried.
            ShowError(QStringLiteral("Расчет не сохранен.\n%1").arg(Utf8(error)));
            return false;
        }
    }
}

} // namespace

bool SaveShownQuote(quotes::QuoteSession& session, QWidget* parent) {
    return Guarded([&] { return Save(session, parent, false); });
}

bool SaveShownAsNew(quotes::QuoteSession& session, QWidget* parent) {
    return Guarded([&] { return Save(session, parent, true); });
}

bool LeaveShownWork(quotes::QuoteSession& session, QWidget* parent) {
    return Guarded([&] { return Leave(session, parent); });
}

bool OpenQuoteFile(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    // ShowFile runs only when Leave returned true. If Leave saved but the read then fails, the
    // saved work stays shown.
    return Guarded([&] { return Leave(session, parent) && ShowFile(session, file, parent); });
}

// No Leave here: what is shown is put aside without a question.
bool ShowQuoteFile(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    return Guarded([&] { return ShowFile(session, file, parent); });
}

bool StartNewCalculation(quotes::QuoteSession& session, QWidget* parent) {
    return Guarded([&] {
        // A cancelled or failed Leave leaves the shown work untouched.
        if (!Leave(session, parent))
            return false;
        session.NewCalculation();
        return true;
    });
}

// StartLike reads and checks the file before Leave, so an unreadable or damaged model fails before
// any question about saving.
bool StartNewCalculationLike(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    return Guarded([&] { return StartLike(session, file, parent); });
}

bool DeleteQuoteFile(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    return Guarded([&] { return MoveToTrash(session, file, parent); });
}

namespace {

bool Leave(quotes::QuoteSession& session, QWidget* parent) {
    session.TakePendingInput(); // a price still being typed is work too
    // With nothing unsaved, leaving asks nothing.
    if (!session.UnsavedWork())
        return true;
    const QString text =
        session.Quote() ? QStringLiteral("Расчет %1 изменен. Сохранить изменения?").arg(session.QuoteName())
                        : QStringLiteral("Новый расчет не сохранен в журнале. Сохранить его?");
    switch (Ask(parent, "LeaveQuoteQuestion", text,
                {QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"), QStringLiteral("Отмена")}, 0)) {
    // A save cancelled in the details dialog, or a failed one, returns false, so the caller keeps
    // what is shown.
    case 0:
        return Save(session, parent, false);
    case 1:
        // «Не сохранять»: the work is dropped by whatever the caller shows next.
        return true;
    default:
        return false;
    }
}

bool ShowFile(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    quotes::QuoteSession::Opening opening;
    try {
        opening = session.Read(file);
    } catch (const storage::StorageError& error) {
        ShowError(QStringLiteral("Расчет не открыт.\n%1").arg(Utf8(error)));
        return false;
    }
    // totalsDiffer holds the message telling how the stored totals differ. Its default button is
    // «Отмена» (index 1), so Enter never opens a damaged quote.
    if (opening.totalsDiffer) {
        // The quote is named by its number, or by its file name when it has none.
        const QString name = opening.quote.header.number.isEmpty()
                                 ? QStringLiteral("«%1»").arg(QFileInfo(file).fileName())
                                 : QStringLiteral("№ %1").arg(opening.quote.header.number);
        const QString text =
            QStringLiteral("Расчет %1 изменен вне программы или поврежден.\n%2\nОткрыть его? Итоги будут "
                           "пересчитаны по его значениям.")
                .arg(name, *opening.totalsDiffer);
        if (Ask(parent, "TotalsDifferQuestion", text, {QStringLiteral("Открыть"), QStringLiteral("Отмена")},
                1) != 0)
            return false;
    }
    // The session shows the quote only after the read, and after the question when one was asked.
    session.Show(opening);
    return true;
}

bool StartLike(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    quotes::QuoteSession::Opening opening;
    try {
        opening = session.Read(file);
    } catch (const storage::StorageError& error) {
        ShowError(QStringLiteral("Новый расчет не начат.\n%1").arg(Utf8(error)));
        return false;
    }
    // Unlike ShowFile, nothing is asked: a damaged quote is never a model for a new calculation.
    if (opening.totalsDiffer) {
        ShowError(QStringLiteral("Новый расчет не начат: расчет изменен вне программы или поврежден.\n%1\n"
                                 "Откройте расчет, проверьте его и сохраните.")
                      .arg(*opening.totalsDiffer));
        return false;
    }
    if (!Leave(session, parent))
        return false;
    session.NewCalculationLike(opening);
    return true;
}

bool MoveToTrash(quotes::QuoteSession& session, const QString& file, QWidget* parent) {
    // The file name names it unless the index has an entry with a number. For number "12",
    // customer "Иванов" and no car, the name is "№ 12 (Иванов)".
    QString name = QStringLiteral("«%1»").arg(QFileInfo(file).fileName());
    if (const quotes::QuoteEntry* entry = session.Index().Find(file); entry && !entry->Number().isEmpty()) {
        name = QStringLiteral("№ %1").arg(entry->Number());
        const QString whose = Whose(entry->Header());
        if (!whose.isEmpty())
            name += QStringLiteral(" (%1)").arg(whose);
    }
    // «Отмена» is the default, so Enter deletes nothing.
    if (Ask(parent, "DeleteQuestion", QStringLiteral("Удалить расчет %1 в корзину?").arg(name),
            {QStringLiteral("Удалить"), QStringLiteral("Отмена")}, 1) != 0)
        return false;
    try {
        session.Delete(file);
        return true;
    } catch (const storage::StorageError& error) {
        ShowError(QStringLiteral("Расчет не удален.\n%1").arg(Utf8(error)));
    }
    // Reached only after a storage error was shown.
    return false;
}

} // namespace

void LookAtShownQuoteElsewhere(quotes::QuoteSession& session, QWidget* parent) {
    // While this runs, the question's own box activates other windows, which call in again. The
    // flag turns those calls away, and is cleared once RunGuarded returns.
    static bool looking = false; // the question's own window activates and leaves the others
    if (looking)
        return;
    looking = true;
    RunGuarded([&] {
        session.CheckElsewhere();
        // Without an offer to take, the check still runs and nothing is asked.
        if (!session.TakeReloadOffer())
            return;
        // A price still being typed is taken first, so QuoteChanged counts it.
        session.TakePendingInput();
        QString text =
            QStringLiteral("%1.\nОткрыть его заново, как он сохранен там?").arg(Utf8(*session.Elsewhere()));
        const bool ownChanges = session.QuoteChanged();
        if (ownChanges)
            text += QStringLiteral("\nВаши изменения в этом окне не сохранены и будут потеряны.");
        // Enter never drops what this seat typed: with changes of its own, the default keeps them.
        if (Ask(parent, "ReloadQuestion", text,
                {QStringLiteral("Открыть заново"), QStringLiteral("Не открывать")}, ownChanges ? 1 : 0) == 0)
            session.Reload();
    });
    looking = false;
}

// The PDF is made from the file as read now, not from what the window shows. A damaged quote
// writes no PDF.
bool WriteQuotePdf(quotes::QuoteSession& session, const QString& file, const QString& pdfFile,
                   print::PdfLinks links) {
    bool written = false;
    RunGuarded([&] {
        quotes::QuoteSession::Opening opening;
        try {
            opening = session.Read(file);
        } catch (const storage::StorageError& error) {
            ShowError(QStringLiteral("PDF не записан.\n%1").arg(Utf8(error)));
            return;
        }
        if (opening.totalsDiffer) {
            ShowError(
                QStringLiteral("PDF не записан: расчет изменен вне программы или поврежден.\n%1\nОткройте "
                               "расчет, проверьте его и сохраните.")
                    .arg(*opening.totalsDiffer));
            return;
        }
        // The quote as it was saved, in a model of its own: the window keeps what it shows.
        model::MainFormModel quoted(session.Model().DecimalSeparator());
        quoted.OpenOnlyQuote(file, opening.quote);
        const print::MaterialsPage page = print::MaterialsPageOf(quoted);
        QString error;
        // The writer fills `error` when it fails, and that text is shown.
        if (!print::WritePreparedPagesPdf(page.pages, pdfFile, &error, page.title, links)) {
            ShowError(QStringLiteral("PDF не записан.\n%1").arg(error));
            return;
        }
        written = true;
    });
    // False after a read error, a damaged quote, a write failure or a caught exception.
    return written;
}

} // namespace shell
