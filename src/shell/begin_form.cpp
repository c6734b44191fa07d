#include "shell/begin_form.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>

#include "artwork/artwork.h"
#include "artwork/jpeg_picture.h"
#include "screen/screen_fit.h"
#include "shell/help_form.h"
#include "shell/main_form.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"
#include "widgets/mes_form.h"
#include "widgets/picture_button.h"

QPointer<TBeginForm> BeginForm;

using shell::PictureButton;

namespace {

// Image1: the background picture stretched over the client area, under the two buttons; the button
// face's colour where there is no picture.
class BackgroundPicture : public QWidget {
  public:
    BackgroundPicture(shell::JpegDrawing& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
        setObjectName(QStringLiteral("Image1"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        if (!m_picture.Draw(painter, rect(), event->rect()))
            painter.fillRect(rect(), palette().color(QPalette::Button));
    }

  private:
    shell::JpegDrawing& m_picture;
};

} // namespace

QString TBeginForm::DefaultBackground() {
    return shell::ArtworkPath(shell::kBackgroundJpeg);
}

TBeginForm::TBeginForm(QWidget* owner, const QString& backgroundJpeg)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_picture(shell::ReadPictureFile(backgroundJpeg)) {
    setObjectName(QStringLiteral("BeginForm"));
    // The title bar names the program: most desktops show its name for an empty title, and one that
    // does not (Wayland) would leave the bar blank.
    setWindowTitle(shell::ApplicationTitle());
    setWindowIcon(shell::CalculatorIcon());
    setFont(typefaces::WindowFont(11));
    setFixedSize(kClientWidth, kClientHeight);
    move(307, 105);

    (new BackgroundPicture(m_picture, this))->setGeometry(0, 0, kClientWidth, kClientHeight);
    m_buSpr = new PictureButton(shell::ArtworkPixmap(shell::kHelpPlate), this);
    m_buSpr->setObjectName(QStringLiteral("BuSpr"));
    m_buSpr->setAccessibleName(QStringLiteral("справка"));
    m_buSpr->setGeometry(320, 232, 161, 49);
    m_buCalc = new PictureButton(shell::ArtworkPixmap(shell::kCalcPlate), this);
    m_buCalc->setObjectName(QStringLiteral("BuCalc"));
    m_buCalc->setAccessibleName(QStringLiteral("расчет"));
    m_buCalc->setGeometry(320, 312, 161, 49);
    setTabOrder(m_buSpr, m_buCalc);
    m_buSpr->setFocus();

    connect(m_buSpr, &QAbstractButton::clicked, this, &TBeginForm::BuSprClick);
    connect(m_buCalc, &QAbstractButton::clicked, this, &TBeginForm::BuCalcClick);

    if (!BeginForm) {
        BeginForm = this;
        SetMesCentreWindow(this);
    }
}

TBeginForm::~TBeginForm() = default;

const QImage& TBeginForm::Background() const {
    if (m_background.isNull() && !m_picture.Size().isEmpty())
        m_background = shell::DecodeJpeg(m_picture.Bytes());
    return m_background;
}

void TBeginForm::showEvent(QShowEvent* event) {
    // Kept on the screen; shown again, it stands where it stood.
    screen::FitFixedWindow(this);
    QWidget::showEvent(event);
}

void TBeginForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

void TBeginForm::BuSprClick() {
    shell::RunGuarded([this] {
        auto* help = new THelpForm(this); // frees itself when closed
        help->exec();
    });
}

void TBeginForm::BuCalcClick() {
    OpenCalculation();
}

void TBeginForm::OpenCalculation(const QString& quoteFile) {
    shell::RunGuarded([this, &quoteFile] {
        hide();
        // The start window comes back however the calculation window ends, even if it failed to open.
        const auto showAgain = qScopeGuard([this] { show(); });
        auto* form = new TMainForm(this); // frees itself when closed
        if (!quoteFile.isEmpty())
            form->OpenQuoteWhenOpened(quoteFile);
        form->exec();
    });
}
