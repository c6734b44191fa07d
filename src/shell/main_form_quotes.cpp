// The calculation window's way into the quote book: the keys (Ctrl+J, Ctrl+S, Ctrl+Shift+S), the
// «Журнал» button and the heading band's menu; the caption naming the quote shown; the quote shown
// again when the window opens.

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "model/stored_properties.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_commands.h"
#include "quotes/quote_session.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "storage/form_storage.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"

shell::QuoteBook* TMainForm::QuoteBookWindow() const {
    return m_quoteBook.data();
}

void TMainForm::WireQuoteCommands(QWidget* heading, QWidget* totals) {
    connect(m_session.get(), &quotes::QuoteSession::aboutToTake, this,
            [this] { m_delegate->CommitOpenEditor(); });
    connect(m_session.get(), &quotes::QuoteSession::shownReplaced, this, [this] {
        ShowInputs();
        ShowTotals();
    });
    connect(m_session.get(), &quotes::QuoteSession::stateChanged, this, &TMainForm::ShowQuoteInCaption);
    connect(m_session.get(), &quotes::QuoteSession::shopPricesNotStored, this,
            [this](const QString& message) {
                // Shown once the post that failed to store has ended.
                QTimer::singleShot(0, this, [message] { ShowError(message); });
            });

    auto key = [this](QKeySequence sequence, auto action) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_J), [this] { BuQuoteBookClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { shell::SaveShownQuote(*m_session, this); });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { shell::SaveShownAsNew(*m_session, this); });

    // The book's button, in the free room of the totals band right of the cost.
    m_buQuoteBook = new QPushButton(QStringLiteral("Журнал"), totals);
    m_buQuoteBook->setObjectName(QStringLiteral("BuQuoteBook"));
    m_buQuoteBook->setGeometry(548, 7, 92, 27);
    m_buQuoteBook->setFont(typefaces::WindowFont(13, true));
    m_buQuoteBook->setAutoDefault(false);
    m_buQuoteBook->setDefault(false);
    m_buQuoteBook->setFocusPolicy(Qt::TabFocus);
    m_buQuoteBook->setToolTip(QStringLiteral("Журнал расчетов: сохранить, открыть, новый расчет (Ctrl+J)"));
    connect(m_buQuoteBook, &QPushButton::clicked, this, &TMainForm::BuQuoteBookClick);

    // The heading band's own menu.
    heading->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(heading, &QWidget::customContextMenuRequested, this, [this, heading](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("HeadingMenu"));
        menu.addAction(QStringLiteral("Журнал расчетов..."), QKeySequence(Qt::CTRL | Qt::Key_J), this,
                       &TMainForm::BuQuoteBookClick);
        menu.addAction(QStringLiteral("Сохранить расчет..."), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                       [this] { shell::SaveShownQuote(*m_session, this); });
        menu.addAction(QStringLiteral("Сохранить как новый..."),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                       [this] { shell::SaveShownAsNew(*m_session, this); });
        menu.exec(heading->mapToGlobal(at));
    });
}

void TMainForm::BuQuoteBookClick() {
    shell::RunGuarded([this] {
        if (!m_quoteBook) {
            m_quoteBook = new shell::QuoteBook(*m_session, this, m_quoteBookPlacement);
            connect(m_quoteBook.data(), &shell::QuoteBook::closedAt, this,
                    [this](const QByteArray& placement) { m_quoteBookPlacement = placement; });
        }
        m_quoteBook->show();
        m_quoteBook->raise();
        m_quoteBook->activateWindow();
    });
}

void TMainForm::ShowQuoteInCaption() {
    QString name = m_session->QuoteName();
    if (!name.isEmpty() && m_session->Elsewhere())
        name += QStringLiteral(" (%1)").arg(m_session->Elsewhere()->WhatHappened());
    setWindowTitle(name.isEmpty() ? m_captionBase
                                  : m_captionBase + QStringLiteral(" — ") + name + QStringLiteral("[*]"));
    setWindowModified(m_session->Quote().has_value() && m_session->QuoteChanged());
}

void TMainForm::ReopenQuote(const QString& file) {
    // A quote deleted or moved meanwhile (by another seat, perhaps) leaves a new calculation.
    if (QFileInfo(file).isFile())
        shell::ShowQuoteFile(*m_session, file, this);
}

void TMainForm::TakeShopListsOfTheBook() {
    shell::RunGuarded([this] {
        m_session->SetSeatWritable(m_storeAllowed);
        if (const QString notice = m_session->OpenShopLists(); !notice.isEmpty())
            ShowError(notice);
    });
}

void TMainForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !m_session)
        return;
    // Another seat may have saved or deleted the quote shown while the user was elsewhere: looked at
    // once the activation is over (the question, if any, is a window of its own).
    QTimer::singleShot(0, this, [this] {
        if (isActiveWindow() && QApplication::activeModalWidget() == nullptr)
            shell::LookAtShownQuoteElsewhere(*m_session, this);
    });
    // Back in the window showing a new calculation with nothing being typed: the shop's prices as
    // another seat or the headless command may have changed them meanwhile.
    if (!m_model.Ready() || m_model.Quote() || m_grid->indexWidget(m_grid->currentIndex()) != nullptr ||
        m_model.Sheet().GetState() != calc::DsMaterial::State::Browse)
        return;
    try {
        m_session->RefreshShopPrices();
    } catch (const std::exception&) {
        // Read again at the next activation; storing a price says what is wrong.
    }
}
