// raschet-screenshots: draws the program's windows as a user sees them into PNG files (scripts/screenshots
// runs it headless): the start window, the clear-inputs question, the help window, the calculation
// window with an example filled in through its own controls, the same with a selector's list open, the
// print preview of that example and its print dialog, the quote book with three cars saved as quotes
// (the first with works and a discount) and the dialog that asks for a quote's customer and car, the preview
// of a supplier's price list imported over the example's prices, the workshop's details, on a desktop's
// screen of 1920 x 1200; then, run again on a screen of 1024 x 768, the calculation window as it fits there
// (calculation_window_1024x768.png). Each picture gets a plain title strip carrying the window's caption,
// since the headless platform draws no window frames.
//
// The calculation window stores its inputs when it closes, and quotes are saved into the documents
// folder: both go to a private temporary folder, never the user's.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "artwork/artwork.h"
#include "prices/decimal_separator.h"
#include "prices/price_list_csv.h"
#include "print/fprint_form.h"
#include "quotebook/price_import_dialog.h"
#include "quotebook/quote_book.h"
#include "quotebook/quote_commands.h"
#include "quotebook/quote_details_dialog.h"
#include "quotebook/works_panel.h"
#include "quotebook/workshop_details_dialog.h"
#include "quotes/quote_session.h"
#include "screen/virtual_screen.h"
#include "shell/begin_form.h"
#include "shell/help_form.h"
#include "shell/main_form.h"
#include "shell/main_form_widgets.h"
#include "shell/sheet_table_model.h"
#include "storage/quote_file.h"
#include "typefaces/typefaces.h"
#include "widgets/common.h"
#include "widgets/mes_form.h"
#include "widgets/qt_translations.h"

namespace {

using shell::SheetGrid;
using shell::SheetTableModel;

constexpr int kTitleHeight = 24;

// The window's picture under a title strip; `client` replaces what the window draws of itself.
QImage Framed(QWidget* window, const QImage& client) {
    QImage image(client.width(), client.height() + kTitleHeight, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 128));
    QPainter p(&image);
    const QIcon icon = window->windowIcon();
    int textLeft = 6;
    if (!icon.isNull()) {
        p.drawPixmap(4, 4, icon.pixmap(16, 16));
        textLeft = 26;
    }
    p.setPen(Qt::white);
    p.setFont(typefaces::WindowFont(12, true));
    p.drawText(QRect(textLeft, 0, image.width() - textLeft - 24, kTitleHeight),
               Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
    p.drawText(QRect(image.width() - 22, 0, 18, kTitleHeight), Qt::AlignCenter, QStringLiteral("×"));
    p.drawImage(0, kTitleHeight, client);
    return image;
}

QImage Framed(QWidget* window) {
    return Framed(window, window->grab().toImage());
}

bool SaveImage(const QImage& image, const QDir& out, const char* name) {
    const QString path = out.filePath(QString::fromLatin1(name));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool Save(QWidget* window, const QDir& out, const char* name) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "warning: %s was not exposed\n", name);
    QTest::qWait(50);
    return SaveImage(Framed(window), out, name);
}

template <typename T> T* Control(QWidget* window, const char* name) {
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    if (!control)
        std::fprintf(stderr, "warning: the calculation window has no %s yet\n", name);
    return control;
}

// The window with the list of one of its selectors open: the list is a window of its own, drawn over the
// calculation window where it stands.
bool SaveOpenList(QWidget* window, const char* selector, const QDir& out, const char* name) {
    auto* box = Control<QComboBox>(window, selector);
    if (!box)
        return false;
    box->setFocus();
    box->showPopup();
    QWidget* list = box->view()->window();
    if (!QTest::qWaitForWindowExposed(list))
        std::fprintf(stderr, "warning: the list of %s was not exposed\n", selector);
    QTest::qWait(50);
    QImage client = window->grab().toImage();
    {
        QPainter p(&client);
        p.drawImage(list->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)),
                    list->grab().toImage());
    }
    box->hidePopup();
    return SaveImage(Framed(window, client), out, name);
}

void Type(QWidget* window, const char* name, const QString& text) {
    if (auto* edit = Control<QLineEdit>(window, name)) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
}

void Choose(QWidget* window, const char* name, int index) {
    auto* box = Control<QComboBox>(window, name);
    if (!box || index >= box->count())
        return;
    box->setFocus();
    for (int step = 0; step < 2 * box->count() && box->currentIndex() != index; ++step)
        QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
}

void SetNumber(QWidget* window, const char* name, int value) {
    if (auto* spin = Control<QSpinBox>(window, name)) {
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Tab);
    }
}

void Tick(QWidget* window, const char* name) {
    if (auto* box = Control<QCheckBox>(window, name))
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// Types a price into a cell of the grid and confirms it.
void Price(TMainForm* window, int row, int column, const QString& text) {
    SheetGrid* grid = window->Grid();
    const QModelIndex cell = grid->model()->index(row, column);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    if (QWidget* editor = QApplication::focusWidget(); editor != nullptr && editor != grid) {
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the editor commits from a queued call
    }
}

// Fills the example in through the window's own controls, once its opening tick has made it ready.
void FillExample(TMainForm* calculation) {
    QTest::qWait(300);
    Type(calculation, "EdRoofL", QStringLiteral("1500"));
    Type(calculation, "EdRoofW", QStringLiteral("1200"));
    Choose(calculation, "CbRoofVibro", 2);
    SetNumber(calculation, "SpNumDoors", 4);
    Choose(calculation, "CbDoorVibro", 1);
    Tick(calculation, "ChSeal");
    Price(calculation, 1, SheetTableModel::ColPriceN, QStringLiteral("420"));
    Price(calculation, 0, SheetTableModel::ColPriceS, QStringLiteral("300"));
    Price(calculation, 17, SheetTableModel::ColPriceS, QStringLiteral("45.5"));
    QTest::qWait(50);
}

// A car of a workshop's day: its customer and car as the save dialog asks for them, and its body.
struct ExampleCar {
    const char* customer;
    const char* phone;
    const char* car;
    const char* plate;
    const char* roofLength;
    const char* roofWidth;
    int doors;
};

// Saves what the window shows as a quote through its own save command, answering the dialog that asks
// for the customer and car; the first dialog is pictured.
bool SaveAsQuote(TMainForm* calculation, const ExampleCar& car, const QDir& out, bool picture) {
    bool ok = true;
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<shell::QuoteDetailsDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            std::fprintf(stderr, "warning: the quote's dialog did not come\n");
            ok = false;
            return;
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("EdCustomer"))->setText(QString::fromUtf8(car.customer));
        dialog->findChild<QLineEdit*>(QStringLiteral("EdPhone"))->setText(QString::fromUtf8(car.phone));
        dialog->findChild<QLineEdit*>(QStringLiteral("EdCar"))->setText(QString::fromUtf8(car.car));
        dialog->findChild<QLineEdit*>(QStringLiteral("EdPlate"))->setText(QString::fromUtf8(car.plate));
        if (picture)
            ok &= Save(dialog, out, "quote_details.png");
        dialog->accept();
    });
    ok &= shell::SaveShownQuote(calculation->Session(), calculation);
    return ok;
}

// The book with its «Цены» menu open above the button: the menu is a window of its own, drawn over the
// book where it stands.
bool SavePricesMenu(shell::QuoteBook* book, const QDir& out) {
    auto* button = book->findChild<QPushButton*>(QStringLiteral("BuShopPrices"));
    QMenu* menu = book->PricesMenu();
    if (!button || !menu) {
        std::fprintf(stderr, "warning: the book has no prices menu\n");
        return false;
    }
    emit menu->aboutToShow();
    const QSize size = menu->sizeHint();
    menu->popup(button->mapToGlobal(QPoint(button->width() - size.width(), -size.height())));
    if (!QTest::qWaitForWindowExposed(menu))
        std::fprintf(stderr, "warning: the prices menu was not exposed\n");
    QTest::qWait(50);
    QImage client = book->grab().toImage();
    {
        QPainter p(&client);
        p.drawImage(menu->mapToGlobal(QPoint(0, 0)) - book->mapToGlobal(QPoint(0, 0)),
                    menu->grab().toImage());
    }
    menu->hide();
    return SaveImage(Framed(book, client), out, "quote_book_prices.png");
}

// Three cars saved as quotes, one after the other as «Новый» begins each with the same prices; then the
// book, opened by its key, with the first car opened again and its total changed since.
bool SaveQuoteBook(TMainForm* calculation, const QDir& out) {
    static const ExampleCar kCars[] = {
        {"Иванов Сергей", "+7 912 345-67-80", "Лада Веста", "А123ВС 196", "1500", "1200", 4},
        {"ООО «Север-Авто»", "+7 343 200-10-10", "Газель Next", "Х456ОР 66", "2600", "1700", 2},
        {"Петрова Анна", "+7 922 111-22-33", "Kia Rio", "", "1400", "1150", 4},
    };
    bool ok = true;
    for (std::size_t i = 0; i < std::size(kCars); ++i) {
        if (i > 0) {
            ok &= shell::StartNewCalculation(calculation->Session(), calculation);
            Type(calculation, "EdRoofL", QString::fromUtf8(kCars[i].roofLength));
            Type(calculation, "EdRoofW", QString::fromUtf8(kCars[i].roofWidth));
            Choose(calculation, "CbRoofVibro", 2);
            SetNumber(calculation, "SpNumDoors", kCars[i].doors);
            Choose(calculation, "CbDoorVibro", 1);
            QTest::qWait(50);
        }
        ok &= SaveAsQuote(calculation, kCars[i], out, i == 0);
    }
    calculation->activateWindow();
    if (!QTest::qWaitForWindowActive(calculation))
        std::fprintf(stderr, "warning: the calculation window is not active\n");
    QTest::keyClick(calculation, Qt::Key_J, Qt::ControlModifier);
    shell::QuoteBook* book = calculation->QuoteBookWindow();
    if (!book) {
        std::fprintf(stderr, "warning: the quote book did not open\n");
        return false;
    }
    const QStringList quotes = storage::QuoteFiles(calculation->Session().Folder());
    if (quotes.size() != static_cast<int>(std::size(kCars))) {
        std::fprintf(stderr, "warning: %d quotes saved\n", static_cast<int>(quotes.size()));
        ok = false;
    }
    ok &= shell::OpenQuoteFile(calculation->Session(), quotes.value(0), book);
    Type(calculation, "EdFloorL", QStringLiteral("2900"));
    Type(calculation, "EdFloorW", QStringLiteral("1500"));
    Choose(calculation, "CbFloorVibro", 1);
    // The workshop's works on that car and a discount, with the total to pay.
    if (shell::QuoteWorksPanel* works = book->Works()) {
        works->AddWork({"Шумоизоляция дверей", "шт.", 4, 1500});
        works->AddWork({"Шумоизоляция пола", "м²", 4.35, 480});
        works->AddWork({"Снятие и установка обшивки", "ч", 2.5, 1200});
        works->DiscountPercent()->setValue(5);
    }
    book->Select(quotes.value(0));
    book->activateWindow();
    ok &= Save(book, out, "quote_book.png");
    return ok & SavePricesMenu(book, out);
}

// The preview of a supplier's price list over the example's prices: changes, a line it cannot use and
// one with both prices.
bool SavePriceImport(const QDir& out) {
    prices::PriceTable current;
    current[0].PriceS = 300;
    current[1].PriceN = 420;
    current[10].PriceS = 120;
    current[17].PriceS = 45.5;
    const QByteArray list = "НАИМЕНОВАНИЕ;Размер;ЦЕНА за м2;ЦЕНА за лист\r\n"
                            "Кордилат 'Тормель plus';530*750*1,6;320;\r\n"
                            "Кордилат 'Тормель plus';530*750*2;;450\r\n"
                            "Кордилат 'duo-nil';530*750*2;;390\r\n"
                            "Гравокс 5;1000*1000*5;125;980\r\n"
                            "Гравокс 7;1000*1000*7;;140\r\n"
                            "Сальмерон 3004;1000*1000*4;;210,5\r\n"
                            "Рузелин;1000*1250*1,5;45,5;\r\n"
                            "Сальмерон 3008;1000*1000*8;по запросу;\r\n";
    const prices::PriceListImport import = prices::ReadPriceListCsv(list);
    shell::PriceImportDialog dialog(QStringLiteral("Север-Снаб, март.csv"), import,
                                    prices::PreviewImport(current, import), prices::UserDecimalSeparator());
    return Save(&dialog, out, "price_import.png");
}

// «Реквизиты мастерской» filled in as a workshop enters its details, with a logo.
bool SaveWorkshopDetails(const QDir& out) {
    QTemporaryDir book;
    shell::WorkshopDetailsDialog dialog(book.path());
    model::WorkshopDetails details;
    details.name = QStringLiteral("ООО «Тихий салон»");
    details.address = QStringLiteral("г. Екатеринбург, ул. Монтажников, 4, бокс 12");
    details.phone = QStringLiteral("+7 (343) 200-10-20");
    details.email = QStringLiteral("info@tihiy-salon.example");
    details.inn = QStringLiteral("6670123456");
    details.otherLines = {QStringLiteral("ОГРН 1166658012345, КПП 667001001"),
                          QStringLiteral("Р/с 40702810900000012345 в ПАО «Уральский банк», БИК 046577000")};
    details.logo = shell::ArtworkBytes("calculator32.png");
    details.signer = QStringLiteral("Мастер Соколов А. В.");
    details.vat = model::VatMode::Included;
    details.vatRate = 20;
    details.validDays = 10;
    dialog.Show(details);
    return Save(&dialog, out, "workshop_details.png");
}

// The preview of a supplier's own sheet: its columns in its own order, one it does not use, prices as
// the supplier writes them, and its one price column answered «за лист».
bool SavePriceImportColumns(const QDir& out) {
    prices::PriceTable current;
    current[1].PriceN = 420;
    current[10].PriceS = 120;
    current[17].PriceN = 85;
    const QByteArray list = "Прайс-лист ООО «Север-Снаб» на 1 марта;;;\r\n"
                            "Артикул;Товар;Размеры;Цена, руб.\r\n"
                            "KD-2;Кордилат «Тормель plus»;530х750х2;1 150,00 р.\r\n"
                            "GV-5;Гравокс-5;1000 × 1000 × 5 мм;980 руб.\r\n"
                            "GV-55;Гравокс 55;1000х1000х5;1 020 руб.\r\n"
                            "RZ-15;Рузелин;1000x1250x1,5;85 ₽\r\n";
    const prices::PriceListImport import = prices::ReadPriceListCsv(list);
    shell::PriceImportDialog dialog(QStringLiteral("Север-Снаб, март.csv"), import,
                                    prices::PreviewImport(current, import), prices::UserDecimalSeparator(),
                                    nullptr, current);
    if (dialog.PriceKind() != nullptr)
        dialog.PriceKind()->setCurrentIndex(2); // «за лист»
    return Save(&dialog, out, "price_import_columns.png");
}

// Quotes go into «Расчёты» in the documents folder that the desktop's user-dirs file names.
void UseDocumentsFolder(const QString& config) {
    const QString documents = config + QStringLiteral("/Документы");
    QDir().mkpath(documents);
    QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
        dirs.write(("XDG_DOCUMENTS_DIR=\"" + documents + "\"\n").toUtf8());
}

// Qt's headless platform on one screen of `size`, as a desktop's screen with its windows placed where
// they are designed.
void UseScreenOfSize(const QString& folder, const QString& size) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return; // a real desktop's screen
    const QStringList parts = size.split(QLatin1Char('x'));
    const int width = parts.value(0).toInt();
    const int height = parts.value(1).toInt();
    if (width <= 0 || height <= 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    screen::UseVirtualScreen(folder, QSize(width, height), false);
}

QString OptionValue(int argc, char** argv, const char* option) {
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], option) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

} // namespace

int main(int argc, char** argv) {
    // The screen is chosen before the application starts.
    QTemporaryDir screenFolder;
    screen::ForgetTheMachinesDesktop(screenFolder.path());
    const QString screenSize = OptionValue(argc, argv, "--screen");
    UseScreenOfSize(screenFolder.path(), screenSize.isEmpty() ? QStringLiteral("1920x1200") : screenSize);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    UseDocumentsFolder(config.path());

    QApplication app(argc, argv);
    QApplication::setApplicationName(shell::ApplicationTitle());
    QApplication::setWindowIcon(shell::CalculatorIcon());
    QApplication::setFont(typefaces::WindowFont(11));
    shell::InstallQtTranslations(); // as the program does: Qt's own dialogs in the user's language

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("screen"), QStringLiteral("The virtual screen, WIDTHxHEIGHT."),
                      QStringLiteral("size")});
    parser.addOption({QStringLiteral("calculation-only"),
                      QStringLiteral("Draw only the filled calculation window into this file."),
                      QStringLiteral("name")});
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the pictures go."));
    parser.process(app);
    const QStringList folders = parser.positionalArguments();
    const QDir out(folders.isEmpty() ? QStringLiteral("docs/screenshots") : folders.first());
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    bool ok = true;

    if (parser.isSet(QStringLiteral("calculation-only"))) {
        TBeginForm begin;
        QPointer<TMainForm> calculation = new TMainForm(&begin);
        calculation->show();
        if (!QTest::qWaitForWindowExposed(calculation))
            std::fprintf(stderr, "warning: the calculation window was not exposed\n");
        FillExample(calculation);
        ok &= Save(calculation, out, qPrintable(parser.value(QStringLiteral("calculation-only"))));
        calculation->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ok ? 0 : 1;
    }

    TBeginForm begin;
    RunPreview preview(&begin); // made, as in the program, by the print button
    ok &= Save(&begin, out, "start_window.png");

    {
        MesButtons = MesContinue | MesCancel;
        MesDefaultButton = static_cast<quint8>(MesDefault::Cancel);
        QPointer<TMesForm> question =
            new TMesForm(nullptr, QStringLiteral("\nВы действительно хотите очистить все введенные данные ?"),
                         TMesForm::DefaultCaption()); // frees itself when closed
        ok &= Save(question, out, "message_window.png");
        question->close();
    }

    {
        QPointer<THelpForm> help = new THelpForm(&begin);
        ok &= Save(help, out, "help_window.png");
        help->close();
    }

    {
        QPointer<TMainForm> calculation = new TMainForm(&begin);
        calculation->show();
        if (!QTest::qWaitForWindowExposed(calculation))
            std::fprintf(stderr, "warning: the calculation window was not exposed\n");
        FillExample(calculation); // once Timer1's first tick has made the window ready
        ok &= Save(calculation, out, "calculation_window.png");
        ok &= SaveOpenList(calculation, "CbFloorVibro", out, "selector_list.png");

        // The print button shows the preview modally: picture it from inside its loop.
        QTimer::singleShot(300, [&] {
            if (FPrintForm == nullptr) {
                std::fprintf(stderr, "warning: the preview did not come\n");
                ok = false;
                return;
            }
            ok &= Save(FPrintForm, out, "preview.png");
            // Its print dialog, modal over it: with no printer installed, the PDF file is the only choice.
            QTimer::singleShot(300, [&] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    ok &= Save(dialog, out, "print_dialog.png");
                    dialog->reject();
                } else {
                    std::fprintf(stderr, "warning: the print dialog did not come\n");
                    ok = false;
                }
            });
            FPrintForm->frPreview()->PrintAction()->trigger();
            FPrintForm->close();
        });
        if (auto* print = Control<QPushButton>(calculation, "BuPrint"))
            print->click();
        if (calculation)
            ok &= SaveQuoteBook(calculation, out);
        // Closing asks whether the changed quote is to be saved: it is not. The question is looked for
        // until it comes (a slow build takes a while to close), for ten seconds at most.
        QTimer answer;
        int looks = 0;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (++looks > 200)
                answer.stop();
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                for (QAbstractButton* button : question->buttons())
                    if (button->text() == QStringLiteral("Не сохранять")) {
                        answer.stop();
                        button->click();
                        return;
                    }
        });
        answer.start();
        if (calculation)
            calculation->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ok &= SavePriceImport(out);
    ok &= SaveWorkshopDetails(out);
    ok &= SavePriceImportColumns(out);

    // The calculation window on a small screen, where it scrolls: drawn by a run of its own on that screen.
    QProcess small;
    small.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    small.setProcessEnvironment(environment);
    small.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--screen"), QStringLiteral("1024x768"), QStringLiteral("--calculation-only"),
                 QStringLiteral("calculation_window_1024x768.png"), out.path()});
    ok &=
        small.waitForFinished(120000) && small.exitStatus() == QProcess::NormalExit && small.exitCode() == 0;
    return ok ? 0 : 1;
}
