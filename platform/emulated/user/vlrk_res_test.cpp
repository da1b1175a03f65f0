// The built resources (vlrk.res) against the installer's dialog tables:
// every dialog's frame and every control, in order; icon 100; no payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "formats/dialog_template.h"
#include "formats/res_image.h"
#include "tests/unit/files.h"

namespace {

// Checks the built resource image against hand-written tables. SetUp reads and parses vlrk.res for
// each test, and Find picks an entry by type and number. The first test walks kDialogs and
// compares each parsed template field by field, with Expected turning a row's Kind into the class
// atom and style bits it must have. The second writes each parsed dialog back and compares the
// bytes, and the third looks at the icon group and at the absence of a payload entry. Controls are
// compared by index, so the order of the table rows matters.
enum Kind { Icon, Text, CenteredText, Edit, MultiLineEdit, DefButton, Button, AutoCheck };

// One expected control, its place given in dialog units as the template stores it, not in pixels.
// An Icon row has a null text: its title is checked as a resource number, so text must not be read
// for that kind.
struct Control {
    int id;
    Kind kind;
    int x, y, cx, cy;
    const char *text;
};

// The number is the resource name that Find looks up. The controls stand in template order, since
// row i is compared with item i.
struct Dialog {
    int number;
    int x, y, cx, cy;
    const char *caption;
    std::vector<Control> controls;
};

// Texts and places exactly as the installer's dialogs show them.
const std::vector<Dialog> kDialogs = {
    {200,
     10,
     30,
     190,
     132,
     "",
     {{-1, Icon, 10, 10, 32, 32, nullptr},
      {-1, Text, 30, 15, 400, 15, "Welcome to the Viewlark (VLRK) installation!"},
      {-1, Text, 10, 35, 400, 15, "Enter the path to copy VLRK's files into and then"},
      {-1, Text, 10, 43, 400, 15, "press the 'Install VLRK' button when finished.  This"},
      {-1, Text, 10, 51, 400, 15, "path is where VLRK will be executed from once the"},
      {-1, Text, 10, 59, 400, 15, "VLRK files have been properly copied to your disk."},
      {102, Text, 10, 67, 400, 15, "."},
      {101, Edit, 10, 83, 170, 12, ""},
      {1, DefButton, 10, 108, 80, 14, "Install VLRK"},
      {2, Button, 100, 108, 80, 14, "Exit Installation"}}},
    {210,
     10,
     30,
     250,
     180,
     "Viewlark License Agreement",
     {{-1, Text, 10, 10, 400, 15,
       "Read the following terms and conditions.  If you agree to abide by this"},
      {-1, Text, 10, 18, 400, 15,
       "agreement, press the 'I Agree' button below and continue the installation."},
      {-1, Text, 10, 26, 400, 15,
       "If you do not agree, press the 'Exit Installation' button below."},
      {101, MultiLineEdit, 10, 45, 230, 105, ""},
      {1, DefButton, 10, 160, 80, 14, "``I Agree''"},
      {2, Button, 160, 160, 80, 14, "Exit Installation"},
      {-1, Icon, 115, 160, 32, 32, nullptr}}},
    {220,
     50,
     80,
     100,
     55,
     "Viewlark Installation",
     {{-1, Icon, 10, 10, 32, 32, nullptr},
      {-1, Text, 30, 15, 400, 15, "Copying files..."},
      {101, CenteredText, 10, 30, 80, 12, "0%"}}},
    {230,
     10,
     30,
     190,
     119,
     "Installation Complete",
     {{-1, Icon, 10, 10, 32, 32, nullptr},
      {-1, Text, 30, 15, 400, 15, "Viewlark has been successfully installed."},
      {-1, Text, 10, 35, 400, 15, "A program manager group called 'Viewlark' has"},
      {-1, Text, 10, 43, 400, 15, "been created with an icon for the Viewlark program."},
      {-1, Text, 10, 51, 400, 15, "To move this to a different group, just drag the icon"},
      {-1, Text, 10, 59, 400, 15, "to another group window in the program manager."},
      {114, Text, 10, 70, 400, 15, "Click 'Run VLRK Now' now to automatically start VLRK,"},
      {115, Text, 10, 78, 400, 15, "or click 'Exit Installation' to exit to Windows."},
      {1, DefButton, 10, 95, 80, 14, "Run VLRK Now"},
      {2, Button, 100, 95, 80, 14, "Exit Installation"}}},
    {240,
     10,
     30,
     190,
     132,
     "Viewlark Installation",
     {{-1, Icon, 10, 10, 32, 32, nullptr},
      {-1, Text, 30, 15, 400, 15, "File Association Checklist"},
      {-1, Text, 10, 30, 400, 15, "Set the checkboxes below to indicate which formats"},
      {-1, Text, 10, 38, 400, 15, "are to be associated through File Manager, Explorer"},
      {-1, Text, 10, 46, 400, 15, "and many other supportive applications."},
      {-1, Text, 10, 60, 400, 15, "These associations automatically start VLRK from"},
      {-1, Text, 10, 68, 400, 15, "supportive applications to view these file types."},
      {103, AutoCheck, 10, 80, 30, 10, ".GIF"},
      {104, AutoCheck, 10, 90, 30, 10, ".JPG"},
      {105, AutoCheck, 45, 80, 30, 10, ".PCX"},
      {106, AutoCheck, 45, 90, 30, 10, ".PNG"},
      {107, AutoCheck, 80, 80, 30, 10, ".BMP"},
      {108, AutoCheck, 80, 90, 30, 10, ".RLE"},
      {109, AutoCheck, 115, 80, 30, 10, ".DIB"},
      {110, AutoCheck, 115, 90, 30, 10, ".TIF"},
      {111, AutoCheck, 150, 80, 30, 10, ".TGA"},
      {112, AutoCheck, 150, 90, 30, 10, ".PCD"},
      {1, Button, 10, 108, 80, 14, "Associate Files"},
      {113, DefButton, 100, 108, 30, 14, "Skip"},
      {2, Button, 140, 108, 40, 14, "Exit"}}},
};

// Class atom and the style bits that make each kind (WS_CHILD | WS_VISIBLE on all).
struct KindBits {
    std::uint16_t atom;
    std::uint32_t style;
};
// Builds the complete style, because the test compares it for equality: one bit too many fails as
// surely as one missing. A DefButton, for example, is 0x50000000 | 0x00010000 | 0x1 = 0x50010001
// with atom 0x80, and an Edit is 0x50810080 with atom 0x81.
KindBits Expected(Kind k) {
    constexpr std::uint32_t child = 0x50000000, group = 0x00020000, tab = 0x00010000,
                            border = 0x00800000;
    switch (k) {
    case Icon:
        return {0x82, child | 0x3}; // SS_ICON
    case Text:
        // Plain text adds no type bits, so the group bit is all that sets it apart from the bare
        // child style. Icons go without that bit.
        return {0x82, child | group}; // SS_LEFT
    case CenteredText:
        return {0x82, child | group | 0x1}; // SS_CENTER
    case Edit:
        return {0x81, child | border | tab | 0x80}; // ES_AUTOHSCROLL
    case MultiLineEdit:
        // The 0x4 makes the edit multi-line. With border, tab stop and scroll bar the sum is
        // 0x50A10004; the 0x80 of the single-line edit is left out.
        return {0x81, child | border | tab | 0x00200000 | 0x4}; // WS_VSCROLL
    case DefButton:
        return {0x80, child | tab | 0x1}; // BS_DEFPUSHBUTTON
    case Button:
        return {0x80, child | tab}; // BS_PUSHBUTTON
    case AutoCheck:
        return {0x80, child | tab | 0x3}; // BS_AUTOCHECKBOX
    }
    // Reached only by a value that has no case above. A new Kind added without its case would get
    // atom 0 and style 0 here.
    return {};
}

class VlrkResources : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can count
    // on an image that was read and parsed.
    void SetUp() override {
        image_ = test_files::ReadBytes(VLRK_BUILD_DIR "/vlrk.res");
        ASSERT_FALSE(image_.empty()) << "build the vlrk_resources target first";
        auto parsed = formats::ParseResImage(image_);
        ASSERT_TRUE(parsed);
        entries_ = *parsed;
    }
    // Returns the first entry whose type and name are both these numbers, or null. The pointer
    // leads into entries_, which nothing changes after SetUp, so it holds until the test ends.
    const formats::ResEntry *Find(std::uint16_t type, std::uint16_t name) const {
        for (const auto &e : entries_)
            if (e.type == formats::IntResource(type) && e.name == formats::IntResource(name))
                return &e;
        return nullptr;
    }
    std::vector<std::byte> image_;
    std::vector<formats::ResEntry> entries_;
};

TEST_F(VlrkResources, DialogsMatchTheirTables) {
    for (const Dialog &d : kDialogs) {
        SCOPED_TRACE("dialog " + std::to_string(d.number));
        // The ASSERT lines leave the whole test at the first dialog that is missing or does not
        // parse, and later dialogs then go unchecked. The EXPECT lines go on, so one run can
        // report several wrong fields.
        const formats::ResEntry *e = Find(5, static_cast<std::uint16_t>(d.number));
        ASSERT_NE(e, nullptr);
        auto t = formats::ParseDialogTemplate(e->data);
        ASSERT_TRUE(t);
        // Style, extended style, point size and face are the same for all the dialogs, which is
        // why they are written here and not in the table.
        EXPECT_EQ(t->style, 0x10C800C0u);
        EXPECT_EQ(t->ex_style, 0u);
        EXPECT_EQ(t->x, d.x);
        EXPECT_EQ(t->y, d.y);
        EXPECT_EQ(t->cx, d.cx);
        EXPECT_EQ(t->cy, d.cy);
        EXPECT_EQ(t->title, d.caption);
        // No menu is expected, neither by number nor by name.
        EXPECT_FALSE(t->menu.ordinal);
        EXPECT_EQ(t->menu.text, "");
        EXPECT_EQ(t->point_size, 11);
        EXPECT_EQ(t->face, "Arial");
        // This has to stop the test: the loop below indexes t->items by the table's length and
        // would read past the end of a shorter list.
        ASSERT_EQ(t->items.size(), d.controls.size());
        for (std::size_t i = 0; i < d.controls.size(); ++i) {
            const Control &c = d.controls[i];
            const formats::ItemTemplate &item = t->items[i];
            SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(c.id) + ")");
            KindBits bits = Expected(c.kind);
            EXPECT_EQ(item.id, c.id);
            EXPECT_EQ(item.window_class.ordinal, bits.atom);
            EXPECT_EQ(item.style, bits.style);
            EXPECT_EQ(item.ex_style, 0u);
            EXPECT_EQ(item.x, c.x);
            EXPECT_EQ(item.y, c.y);
            EXPECT_EQ(item.cx, c.cx);
            EXPECT_EQ(item.cy, c.cy);
            // An icon control names its picture by resource number in the title field: 100, the
            // same group the icon test looks up. Other kinds must have a text and no number.
            if (c.kind == Icon) {
                EXPECT_EQ(item.title.ordinal, 100);
            } else {
                EXPECT_FALSE(item.title.ordinal);
                EXPECT_EQ(item.title.text, c.text);
            }
            EXPECT_TRUE(item.creation_data.empty());
        }
    }
}

// The tests' own dialogs are written by formats::WriteDialogTemplate: it must
// lay out a template byte for byte as windres does.
TEST_F(VlrkResources, EveryDialogWrittenBackIsWhatWindresWrote) {
    // Counts the dialogs that were compared, since a loop that found none would otherwise pass.
    int dialogs = 0;
    for (const formats::ResEntry &e : entries_) {
        if (!(e.type == formats::IntResource(formats::kRtDialog)))
            continue;
        SCOPED_TRACE("dialog " + std::to_string(e.name.id));
        ++dialogs;
        auto t = formats::ParseDialogTemplate(e.data);
        ASSERT_TRUE(t);
        std::vector<std::byte> written = formats::WriteDialogTemplate(*t);
        // With four iterators std::equal compares the lengths too, so missing or surplus bytes at
        // the end fail as well.
        EXPECT_TRUE(std::equal(written.begin(), written.end(), e.data.begin(), e.data.end()));
    }
    // Matches the five rows of kDialogs. A sixth dialog in the image would fail here, while the
    // table test looks up only the numbers it lists and would not notice it.
    EXPECT_EQ(dialogs, 5);
}

TEST_F(VlrkResources, HoldsIcon100AsOne32By32ImageAndNoPayload) {
    const formats::ResEntry *group = Find(14, 100); // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    // A group is a 6-byte header followed by 14 bytes for each image. The check comes before the
    // reads because byte() does not test its index; the highest one used, 19, just fits into 20
    // bytes.
    ASSERT_GE(group->data.size(), 6u + 14u);
    auto byte = [&](std::size_t i) { return static_cast<unsigned>(group->data[i]); };
    EXPECT_EQ(byte(4), 1u); // one image
    EXPECT_EQ(byte(6), 32u);
    EXPECT_EQ(byte(7), 32u);
    // The image's id is the last field of its 14-byte entry, at 6 + 12 = 18, low byte first. Bytes
    // 2 and 1 would give 2 | 256 = 258. The icon with that id must be in the image too, or the
    // group would point at nothing.
    unsigned icon_id = byte(18) | byte(19) << 8;
    EXPECT_NE(Find(3, static_cast<std::uint16_t>(icon_id)), nullptr); // RT_ICON
    // Looks at the type alone, so a payload under any name fails.
    for (const auto &e : entries_)
        EXPECT_FALSE(e.type == (formats::IntResource(512)))
            << "the Linux build's image has no payload";
}

} // namespace
