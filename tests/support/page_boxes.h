#pragma once
// What the printed-page tests share: the sheet's rows filled as a recalculation leaves them, and the
// boxes of a prepared page found by name.

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "calc/sheet.h"
#include "print/materials_page.h"

namespace testsupport {

// The 18 seeded rows, some of them filled the way a recalculation and the price rules leave them.
inline std::vector<calc::SheetRow> FilledRows() {
    calc::DsMaterial sheet;
    sheet.SeedSheet();
    std::vector<calc::SheetRow> rows;
    for (int i = 0; i < sheet.RecordCount(); ++i)
        rows.push_back(sheet.Row(i));
    rows[0].AmountS = 3.33;
    rows[0].AmountN = 8.325;
    rows[0].PriceN = 350;
    rows[0].Summa = 2913.75;
    rows[0].Weight = 9.1575;
    rows[1].AmountS = 1.8;
    rows[1].AmountN = 4.5;
    rows[1].PriceN = 420;
    rows[1].Summa = 1890;
    rows[1].Weight = 6.75;
    rows[17].AmountS = 0.2;
    rows[17].AmountN = 0.16;
    rows[17].PriceS = 45.5;
    rows[17].Summa = 9.1;
    rows[17].Weight = 0.048;
    return rows;
}

// The `occurrence`-th box of that name on the page (0-based), or none.
inline std::optional<print::TextBox> FindBox(const print::PreparedPage& page, const QString& name,
                                             int occurrence = 0) {
    for (const print::TextBox& box : page.boxes)
        if (box.name == name && occurrence-- == 0)
            return box;
    return std::nullopt;
}

// The same box for a test that counts on it: a box the page lacks fails that test, and an empty box
// stands in for it, so the test's other checks still run and the tests after it too.
inline print::TextBox BoxOf(const print::PreparedPage& page, const QString& name, int occurrence = 0) {
    if (std::optional<print::TextBox> box = FindBox(page, name, occurrence))
        return *box;
    ADD_FAILURE() << "no box " << name.toStdString() << " #" << occurrence;
    return {};
}

} // namespace testsupport
