// The program's typefaces: the families it was designed with, and what stands in for them where they
// are not installed (fonts-liberation).

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <string>

#include "support/cases.h"
#include "support/qt_print.h"
#include "typefaces/typefaces.h"

namespace {

using testsupport::PrintTo;

// One table row: name labels the case, designed is the family asked for, and installed is the
// family InstalledFamily must answer when designed is absent from this machine's font database.
struct FamilyCase {
    const char* name;
    QString designed;
    QString installed;
};

class InstalledFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(InstalledFamily, IsTheFamilyOrItsMetricCompatibleStandIn) {
    if (QFontDatabase::hasFamily(GetParam().designed))
        GTEST_SKIP() << GetParam().designed.toStdString() << " is installed here";
    EXPECT_EQ(typefaces::InstalledFamily(GetParam().designed), GetParam().installed);
}

INSTANTIATE_TEST_SUITE_P(Families, InstalledFamily,
                         ::testing::Values(FamilyCase{"WindowsSans", "MS Sans Serif", "Liberation Sans"},
                                           FamilyCase{"PageSerif", "Times New Roman", "Liberation Serif"},
                                           FamilyCase{"PreviewSans", "Arial", "Liberation Sans"},
                                           FamilyCase{"AnyCase", "times new roman", "Liberation Serif"},
                                           FamilyCase{"UnknownStaysAsItIs", "No Such Family",
                                                      "No Such Family"}),
                         testsupport::CaseName{});

// QFontInfo reports the family the font database actually matched, so the check sees Liberation
// Sans rather than the requested name; the last check uses the one-argument form, which is not
// bold.
TEST(WindowFont, IsTheWindowsSansAtAPixelHeight) {
    const QFont font = typefaces::WindowFont(13, true);
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    EXPECT_FALSE(typefaces::WindowFont(11).bold());
}

} // namespace
