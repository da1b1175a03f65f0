// Dialog templates: the fields of DLGTEMPLATE and its items as the reader
// finds them in bytes laid out by hand, refusal of anything incomplete, and
// the writer giving back the same bytes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "formats/dialog_template.h"

namespace {

using Bytes = std::vector<std::byte>;

// Little-endian words and UTF-16 texts, to lay out templates byte by byte.
struct Layout {
    Bytes out;
    Layout &words(std::initializer_list<std::uint16_t> ws) {
        for (std::uint16_t w : ws) {
            out.push_back(static_cast<std::byte>(w & 0xFF));
            out.push_back(static_cast<std::byte>(w >> 8));
        }
        return *this;
    }
    Layout &text(const char *s) {
        for (; *s; ++s)
            words({static_cast<unsigned char>(*s)});
        return words({0});
    }
    Layout &align4() {
        while (out.size() % 4)
            out.push_back(std::byte{0});
        return *this;
    }
};

// A dialog "Caption" at (10, 30) 190 x 132 in 11-point Arial: an icon (100),
// a static "Text" 102 and a default push button "OK" 1.
Bytes Sample() {
    Layout b;
    b.words({0x00C0, 0x10C8, 0, 0, 3, 10, 30, 190, 132, 0, 0}).text("Caption \"x\"");
    b.words({11}).text("Arial");
    b.align4().words(
        {0x0003, 0x5000, 0, 0, 10, 10, 32, 32, 0xFFFF, 0xFFFF, 0x0082, 0xFFFF, 100, 0});
    b.align4().words({0x0000, 0x5002, 0, 0, 30, 15, 400, 15, 102, 0xFFFF, 0x0082}).text("Text");
    b.words({0});
    b.align4().words({0x0001, 0x5001, 0, 0, 10, 108, 80, 14, 1, 0xFFFF, 0x0080}).text("OK");
    b.words({0});
    return b.out;
}

TEST(DialogTemplate, ReadsHeaderFontAndItems) {
    auto t = formats::ParseDialogTemplate(Sample());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->style, 0x10C800C0u);
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->y, 30);
    EXPECT_EQ(t->cx, 190);
    EXPECT_EQ(t->cy, 132);
    EXPECT_EQ(t->title, "Caption \"x\"");
    EXPECT_TRUE(t->has_font());
    EXPECT_EQ(t->point_size, 11);
    EXPECT_EQ(t->face, "Arial");
    ASSERT_EQ(t->items.size(), 3u);

    const auto &icon = t->items[0];
    EXPECT_EQ(icon.id, -1);
    EXPECT_EQ(icon.style, 0x50000003u);
    EXPECT_EQ(icon.window_class.ordinal, 0x0082);
    EXPECT_EQ(icon.title.ordinal, 100);
    EXPECT_EQ(icon.cx, 32);
    const auto &text = t->items[1];
    EXPECT_EQ(text.id, 102);
    EXPECT_EQ(text.title.text, "Text");
    EXPECT_FALSE(text.title.ordinal);
    EXPECT_EQ(text.style, 0x50020000u);
    const auto &ok = t->items[2];
    EXPECT_EQ(ok.x, 10);
    EXPECT_EQ(ok.y, 108);
    EXPECT_EQ(ok.window_class.ordinal, 0x0080);
    EXPECT_EQ(ok.title.text, "OK");
}

TEST(DialogTemplate, RefusesEveryTruncation) {
    Bytes bytes = Sample();
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(formats::ParseDialogTemplate(std::span(bytes).first(n))) << n << " bytes";
}

TEST(DialogTemplate, ReadsClassNamesAndCreationDataAndRefusesDialogEx) {
    Layout b;
    b.words({0x0080, 0x10C8, 0, 0, 1, 5, 5, 5, 5, 0}); // no DS_SETFONT: no font fields
    b.text("MYCLASS").text("");
    b.align4().words({0, 0x4000, 0, 0, 1, 1, 1, 1, 7}).text("Edit").text("hello");
    b.words({4, 0xBEEF}); // the size word counts itself: two bytes of creation data
    auto t = formats::ParseDialogTemplate(b.out);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->has_font());
    EXPECT_EQ(t->window_class.text, "MYCLASS");
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].window_class.text, "Edit");
    EXPECT_EQ(t->items[0].title.text, "hello");
    EXPECT_EQ(t->items[0].creation_data, (Bytes{std::byte{0xEF}, std::byte{0xBE}}));
    EXPECT_EQ(formats::WriteDialogTemplate(*t), b.out);

    Layout ex;
    ex.words({1, 0xFFFF}); // DLGTEMPLATEEX
    for (int i = 0; i < 16; ++i)
        ex.words({0});
    EXPECT_FALSE(formats::ParseDialogTemplate(ex.out));
}

TEST(DialogTemplate, WritesWhatItReads) {
    Bytes bytes = Sample();
    auto t = formats::ParseDialogTemplate(bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(formats::WriteDialogTemplate(*t), bytes);
}

} // namespace
