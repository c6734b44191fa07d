#pragma once
// Unit Beginf: the start window TBeginForm, the program's main form. Two picture buttons on the
// background picture: справка opens a modal help window, расчет hides the start window for a modal
// calculation window and shows it again when that closes. Closing the start window ends the program
// (it emits Closed).

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "artwork/jpeg_picture.h"

namespace shell {
class PictureButton;
}

class TBeginForm : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 797;
    static constexpr int kClientHeight = 597;

    // `backgroundJpeg` is the picture's path (file or resource); an unreadable one leaves the window
    // without it. The first start window becomes BeginForm.
    explicit TBeginForm(QWidget* owner = nullptr, const QString& backgroundJpeg = DefaultBackground());
    ~TBeginForm() override;

    static QString DefaultBackground();
    // The background picture decoded, or a null image when it cannot be read. The window itself draws
    // the picture straight from the JPEG and never holds it decoded; this decodes it when first asked.
    const QImage& Background() const;

  public slots:
    void BuSprClick();
    void BuCalcClick();
    // What расчет does, showing the quote `quoteFile` in the calculation window once it has opened.
    void OpenCalculation(const QString& quoteFile = {});

  signals:
    void Closed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    shell::JpegDrawing m_picture;
    mutable QImage m_background; // decoded when asked
    shell::PictureButton* m_buSpr = nullptr;
    shell::PictureButton* m_buCalc = nullptr;
};

// The application's main form: the start window, which the message windows centre on.
extern QPointer<TBeginForm> BeginForm;
