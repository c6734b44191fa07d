/*
 * Implements the messages shown to the user. MesDialog sets the one-shot settings and runs a new
 * TMesForm; ShowError beeps and hands caption and text to the current error presenter. The
 * exception helpers turn a caught exception into a message in a critical box. The printf overloads
 * format through FormatText into a QString, then call their QString overloads.
 */
#include "widgets/common.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

#include "screen/screen_fit.h"
#include "widgets/mes_form.h"

namespace {

QString FormatText(const char* format, va_list args) {
    va_list measure;
    // The list is walked twice, once to measure and once to write, and a va_list can be walked
    // only once, so the measuring pass gets a copy.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return QString::fromUtf8(format); // an unusable format is shown as it was written
    std::vector<char> buffer(std::size_t(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return QString::fromUtf8(buffer.data(), length);
}

void ShowStandardErrorBox(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

shell::ErrorPresenter& Presenter() {
    // Built on first use and shared by ShowError and SetErrorPresenter.
    static shell::ErrorPresenter presenter = ShowStandardErrorBox;
    return presenter;
}

} // namespace

QString shell::ApplicationTitle() {
    return QStringLiteral("Расчет материалов");
}

int MesDialog(int buttons, const QString& text, MesDefault defaultButton) {
    // The window reads its buttons and default button from the one-shot settings when it is built and
    // shown.
    MesButtons = buttons;
    MesDefaultButton = static_cast<quint8>(defaultButton);
    auto* form = new TMesForm(nullptr, text, TMesForm::DefaultCaption()); // frees itself when closed
    // Without an owner, but standing above the window that asks.
    QWidget* asking = QApplication::activeModalWidget();
    if (asking == nullptr)
        asking = QApplication::activeWindow();
    screen::StandAbove(form, asking);
    // The answer is the code the form hands on in done: MesCancel unless a button gave another.
    return form->exec();
}

int MesDialog(int buttons, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString text = FormatText(format, args);
    va_end(args);
    return MesDialog(buttons, text);
}

int ShowError(const QString& text) {
    QApplication::beep();
    Presenter()(QStringLiteral("Ошибка"), QStringLiteral("Ошибка: ") + text);
    return 0;
}

int ShowError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const QString text = FormatText(format, args);
    va_end(args);
    return ShowError(text);
}

shell::ErrorPresenter shell::SetErrorPresenter(ErrorPresenter presenter) {
    // Moving out first gives the caller the presenter that was installed before it is replaced.
    ErrorPresenter previous = std::move(Presenter());
    Presenter() = presenter ? std::move(presenter) : ErrorPresenter(ShowStandardErrorBox);
    return previous;
}

QString shell::ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Недостаточно памяти.");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка.");
    }
}

void shell::ShowExceptionBox(const QString& message) noexcept {
    try {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    } catch (...) {
        // Nothing is left to show it with; the event loop must still go on.
    }
}
