// Dialog templates: the fields of DLGTEMPLATE and its items, and refusal of
// anything incomplete.
#include <gtest/gtest.h>

#include "platform/host/user/dialog_fixture.h"
#include "platform/host/user/template.h"

namespace {

using namespace dialog_test;

// Builds templates in memory and checks what ParseDialogTemplate makes of them. Sample feeds the
// field-by-field test and the truncation test; the last test writes its bytes by hand to reach
// layouts Sample lacks. Those writes must keep the order in which the parser reads.
std::vector<std::byte> Sample() {
    return Template("Caption \"x\"",
                    {Item{kStatic, kChild | 0x3, -1, "", 10, 10, 32, 32, 100},
                     Item{kStatic, kChild | kGroup, 102, "Text", 30, 15, 400, 15},
                     Item{kButton, kChild | kTabStop | 1, 1, "OK", 10, 108, 80, 14}});
}

TEST(DialogTemplate, ReadsHeaderFontAndItems) {
    auto bytes = Sample();
    auto t = host::ParseDialogTemplate(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->style, 0x10C800C0u);
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->y, 30);
    EXPECT_EQ(t->cx, 190);
    EXPECT_EQ(t->cy, 132);
    EXPECT_EQ(t->title, "Caption \"x\"");
    EXPECT_TRUE(t->has_font);
    EXPECT_EQ(t->point_size, 11);
    EXPECT_EQ(t->face, "Arial");
    ASSERT_EQ(t->items.size(), 3u);

    const auto &icon = t->items[0];
    EXPECT_EQ(icon.id, -1);
    // An empty optional equals no number, so this also checks that an ordinal was found.
    EXPECT_EQ(icon.window_class.ordinal, 0x0082);
    EXPECT_EQ(icon.title.ordinal, 100);
    EXPECT_EQ(icon.cx, 32);
    const auto &text = t->items[1];
    EXPECT_EQ(text.id, 102);
    EXPECT_EQ(text.title.text, "Text");
    EXPECT_FALSE(text.title.ordinal);
    EXPECT_EQ(text.style, kChild | kGroup);
    const auto &ok = t->items[2];
    EXPECT_EQ(ok.x, 10);
    EXPECT_EQ(ok.y, 108);
    EXPECT_EQ(ok.window_class.ordinal, 0x0080);
}

TEST(DialogTemplate, RefusesEveryTruncation) {
    auto bytes = Sample();
    // Even one byte less must fail, so Sample may not end in padding: cutting only padding would
    // leave a complete template.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(host::ParseDialogTemplate(std::span(bytes).first(n))) << n << " bytes";
}

TEST(DialogTemplate, ReadsClassNamesAndCreationDataAndRefusesDialogEx) {
    Bytes b;
    b.dword(0x10C80080); // no DS_SETFONT: no font fields follow the title
    b.dword(0);
    b.word(1);
    for (int i = 0; i < 4; ++i)
        b.word(5);
    // A lone zero word is an empty string, here the menu.
    b.word(0);
    b.string("MYCLASS");
    b.string("");
    // The header takes 20 bytes up to the menu, 16 for "MYCLASS" and 2 for the empty title, 38 in
    // all, so the item starts at 40.
    b.align4();
    b.dword(kChild);
    b.dword(0);
    for (int i = 0; i < 4; ++i)
        b.word(1);
    b.word(7);
    b.string("Edit");
    b.string("hello");
    // The count is in bytes, so the single word after it is all of the data.
    b.word(2); // two bytes of creation data
    b.word(0xBEEF);
    auto bytes = b.take();
    auto t = host::ParseDialogTemplate(bytes);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->has_font);
    EXPECT_EQ(t->window_class.text, "MYCLASS");
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].window_class.text, "Edit");
    EXPECT_EQ(t->items[0].creation_data.size(), 2u);

    Bytes ex;
    ex.word(1);
    ex.word(0xFFFF); // DLGTEMPLATEEX
    // Enough zeros for a complete header with no items, so the refusal comes from the signature
    // and not from missing bytes.
    for (int i = 0; i < 16; ++i)
        ex.word(0);
    auto ex_bytes = ex.take();
    EXPECT_FALSE(host::ParseDialogTemplate(ex_bytes));
}

} // namespace
