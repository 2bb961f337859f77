// The name rules side by side: the same inputs through every variant, so
// that a change to one rule shows against its neighbours.
#include <gtest/gtest.h>

#include <string>

#include "platform/names.hpp"

using namespace std::string_literals;

namespace {

// Show NULs in failure messages.
std::string shown(std::string s) {
    std::string out;
    // Each NUL becomes the two characters backslash and 0, and the whole is quoted, so a row such
    // as "x\0 " stays readable in a failure message.
    for (char c : s) out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return '"' + out + '"';
}

TEST(Names, SignificantPartVariants) {
    // One input and what each of the seven variants must give for it, in the order they are
    // checked below.
    struct Row {
        std::string in;
        std::string trimmed, trimmed_nul, trimmed_both;
        std::string to_nul, to_nul_after_first, to_nul_trimmed, to_nul_or_blank;
    };
    // In the row "ab \0cd" the variants part. The three trims keep it whole because it ends in
    // letters. name_to_nul cuts at the NUL to give "ab ", and name_to_nul_trimmed also drops that
    // blank to give "ab". name_to_nul_or_blank gives "ab " too, because a NUL, when there is one,
    // decides the cut before any blank.
    const Row rows[] = {
        {"", "", "", "", "", "", "", ""},
        {"    ", "", "", "", "", "", "", ""},
        {"in.grd   ", "in.grd", "in.grd", "in.grd", "in.grd", "in.grd", "in.grd", "in.grd"},
        {"x   ", "x", "x", "x", "x", "x", "x", "x"},
        {"  a b  ", "  a b", "  a b", "a b", "  a b", "  a b", "  a b", ""},
        {" lead.grd ", " lead.grd", " lead.grd", "lead.grd", " lead.grd", " lead.grd", " lead.grd", ""},
        {"a.grd b.grd", "a.grd b.grd", "a.grd b.grd", "a.grd b.grd", "a.grd b.grd", "a.grd b.grd", "a.grd b.grd",
         "a.grd"},
        {"in.grd\0junk"s, "in.grd\0junk"s, "in.grd\0junk"s, "in.grd\0junk"s, "in.grd", "in.grd", "in.grd", "in.grd"},
        {"ab \0cd"s, "ab \0cd"s, "ab \0cd"s, "ab \0cd"s, "ab ", "ab ", "ab", "ab "},
        {"x\0 "s, "x\0"s, "x", "x", "x", "x", "x", "x"},
        {"x\0  "s, "x\0"s, "x", "x", "x", "x", "x", "x"},
        {"name \0\0  "s, "name \0\0"s, "name", "name", "name ", "name ", "name", "name "},
        {"\0in.grd  "s, "\0in.grd"s, "\0in.grd"s, "in.grd", "", "\0in.grd"s, "", ""},
        {"\0   "s, "\0"s, "", "", "", "\0"s, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(shown(r.in));
        EXPECT_EQ(plat::name_trimmed(r.in), r.trimmed);
        EXPECT_EQ(plat::name_trimmed_nul(r.in), r.trimmed_nul);
        EXPECT_EQ(plat::name_trimmed_both(r.in), r.trimmed_both);
        // The row "\0in.grd  " shows a leading NUL. name_to_nul cuts it to nothing.
        // name_to_nul_after_first looks for a NUL only from the second character, so it just trims
        // to "\0in.grd". Only name_trimmed_both drops the leading NUL to give "in.grd".
        EXPECT_EQ(plat::name_to_nul(r.in), r.to_nul);
        EXPECT_EQ(plat::name_to_nul_after_first(r.in), r.to_nul_after_first);
        EXPECT_EQ(plat::name_to_nul_trimmed(r.in), r.to_nul_trimmed);
        EXPECT_EQ(plat::name_to_nul_or_blank(r.in), r.to_nul_or_blank);
    }
}

TEST(Names, StemsAndExtensionsOnTheLastPathComponent) {
    struct Row {
        const char* in;
        const char* stem;       // first "." of the last component, trailing blanks removed
        const char* last_dot;   // last "." of the last component
        const char* base_stem;  // last component alone, first "."
        bool has_dot;
        const char* gxf_to_grd;
        const char* prefixed;
    };
    // In "a.b.c  " the stem stops at the first dot ("a") and the last-dot stem at the last
    // ("a.b"). In "dir.v2/line1" a dot in the folder part is no extension, so the name has no dot
    // and its stem is the whole path.
    const Row rows[] = {
        {"", "", "", "", false, "", "Mesh_"},
        {"line1", "line1", "line1", "line1", false, "line1", "Mesh_line1"},
        {"line1.ipm", "line1", "line1", "line1", true, "line1.ipm", "Mesh_line1.ipm"},
        {"section", "section", "section", "section", false, "section", "Mesh_section"},
        {"section.grd", "section", "section", "section", true, "section.grd", "Mesh_section.grd"},
        {"a.b.grd", "a", "a.b", "a", true, "a.b.grd", "Mesh_a.b.grd"},
        {"a.b.c  ", "a", "a.b", "a", true, "a.b.c  ", "Mesh_a.b.c  "},
        {"out.gxf", "out", "out", "out", true, "out.grd", "Mesh_out.gxf"},
        {"out.GXF", "out", "out", "out", true, "out.grd", "Mesh_out.GXF"},
        {"x.GXF.gxf", "x", "x.GXF", "x", true, "x.GXF.grd", "Mesh_x.GXF.gxf"},
        {"out.gxf.bak", "out", "out.gxf", "out", true, "out.grd", "Mesh_out.gxf.bak"},
        {"dir.v2/line1", "dir.v2/line1", "dir.v2/line1", "line1", false, "dir.v2/line1", "dir.v2/Mesh_line1"},
        {"dir.v2\\line1.ipm", "dir.v2\\line1", "dir.v2\\line1", "line1", true, "dir.v2\\line1.ipm",
         "dir.v2\\Mesh_line1.ipm"},
        {"my dir/line 1.ipm", "my dir/line 1", "my dir/line 1", "line 1", true, "my dir/line 1.ipm",
         "my dir/Mesh_line 1.ipm"},
        {"run.2/result", "run.2/result", "run.2/result", "result", false, "run.2/result", "run.2/Mesh_result"},
        {"C:\\run.2\\result", "C:\\run.2\\result", "C:\\run.2\\result", "result", false, "C:\\run.2\\result",
         "C:\\run.2\\Mesh_result"},
        {"d.gxf/o.grd", "d.gxf/o", "d.gxf/o", "o", true, "d.gxf/o.grd", "d.gxf/Mesh_o.grd"},
        {"dir/N45W120.hgt", "dir/N45W120", "dir/N45W120", "N45W120", true, "dir/N45W120.hgt",
         "dir/Mesh_N45W120.hgt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(shown(r.in));
        EXPECT_EQ(plat::name_stem(r.in), r.stem);
        EXPECT_EQ(plat::name_stem_last_dot(r.in), r.last_dot);
        EXPECT_EQ(plat::name_base_stem(r.in), r.base_stem);
        EXPECT_EQ(plat::name_has_dot(r.in), r.has_dot);
        // The last match of the extension, in either case, within the last component is replaced
        // and what follows it dropped. So "out.gxf.bak" becomes "out.grd" and "x.GXF.gxf" becomes
        // "x.GXF.grd".
        EXPECT_EQ(plat::name_replace_extension(r.in, ".gxf", ".grd"), r.gxf_to_grd);
        // The prefix goes before the last component, after a "/" or "\" separator, as
        // "C:\run.2\result" becoming "C:\run.2\Mesh_result" shows.
        EXPECT_EQ(plat::name_prefixed(r.in, "Mesh_"), r.prefixed);
    }
}

TEST(Names, ExtensionAddedUnlessPresentInEitherCase) {
    struct Row {
        const char* in;
        const char* with_ipm;
        bool contains_lower;
    };
    const Row rows[] = {
        {"line1", "line1.ipm", false},
        {"line1.ipm", "line1.ipm", true},
        {"LINE1.IPM", "LINE1.IPM", false},
        {"line.Ipm", "line.Ipm.ipm", false},
        {"a.ipm.bak", "a.ipm.bak", true},
        {"x.ipm/line", "x.ipm/line.ipm", false},
        {"line1.ipm  ", "line1.ipm  ", true},
        {"line1  ", "line1  .ipm", false},
        {"", ".ipm", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(shown(r.in));
        // The extension counts as present in its lower or upper form but not mixed: "LINE1.IPM" is
        // kept, while "line.Ipm" gets ".ipm" added. It is looked for only in the last component,
        // so "x.ipm/line" gets it too.
        EXPECT_EQ(plat::name_with_extension(r.in, ".ipm"), r.with_ipm);
        // name_contains matches case for case and only in the last component, so "LINE1.IPM" and
        // "x.ipm/line" give false for ".ipm".
        EXPECT_EQ(plat::name_contains(r.in, ".ipm"), r.contains_lower);
    }
    EXPECT_TRUE(plat::name_contains("x/LINE.IPM", ".IPM"));
    EXPECT_FALSE(plat::name_contains("x.ipm/line", ".ipm"));
    // A name without the extension gets it, so that a replacement always
    // happens (the data file named after a model).
    EXPECT_EQ(plat::name_replace_extension(plat::name_with_extension("run/line", ".ipm"), ".ipm", ".ipd"),
              "run/line.ipd");
    // Case is ignored in the match and what follows it is dropped: ".IPM.x" becomes ".ipd".
    EXPECT_EQ(plat::name_replace_extension("l.IPM.x", ".ipm", ".ipd"), "l.ipd");
}

}  // namespace
