// The console question and the blank tests and trims.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/blanks.hpp"
#include "platform/console.hpp"
#include "platform/output.hpp"
#include "platform/runscope.hpp"
#include "testutil.hpp"

using namespace std::string_literals;

namespace {

// Every answer of a script read by successive questions, and what the
// questions showed.
struct Asked {
    // One entry per question asked, in order; a question asked after the input has ended gets "",
    // so input "one\n" with three questions gives "one", "", "".
    std::vector<std::string> answers;
    // The prompts as written to the output stream, run together with nothing between them.
    std::string shown;
};

// A name question on the console with INPUT as standard input: what it
// showed, and the name it gave (none when it ended the run by throwing
// Ended, the question's no-name step in these tests).
struct NameAsked {
    std::string shown;
    // Left empty when the question ended the run by throwing Ended, so a blank answer that was
    // returned ("") can be told apart from one that ended the run.
    std::optional<std::string> name;
};

// Thrown by the tests' no_name step and caught only in ask_name_on_console, which is how a
// question ending the run becomes an empty name.
struct Ended {};

// The name questions read std::cin and write std::cout themselves, so both buffers are swapped for
// string streams around QUESTION. They are swapped back before the locals that own them go away.
NameAsked ask_name_on_console(const std::string& input, const std::function<std::string()>& question) {
    std::istringstream in(input);
    std::ostringstream out;
    std::streambuf* const cin_buf = std::cin.rdbuf(in.rdbuf());
    std::streambuf* const cout_buf = std::cout.rdbuf(out.rdbuf());
    NameAsked a;
    try {
        a.name = question();
    } catch (const Ended&) {
    }
    std::cin.rdbuf(cin_buf);
    std::cout.rdbuf(cout_buf);
    // The stream's state is kept apart from its buffer: reaching the end of INPUT leaves eof and
    // fail set on std::cin, and without this later reads from the restored buffer would fail at
    // once.
    std::cin.clear();
    a.shown = out.str();
    return a;
}

// plat::ask takes its streams as arguments, so no redirection is needed; each prompt carries its
// index (" q0 : ", " q1 : "), so the order in which they were shown can be checked.
Asked ask_all(const std::string& input, int questions) {
    std::istringstream in(input);
    std::ostringstream out;
    Asked a;
    for (int k = 0; k < questions; ++k) a.answers.push_back(plat::ask(" q" + std::to_string(k) + " : ", in, out));
    a.shown = out.str();
    return a;
}

TEST(Ask, AnswerLinesWholeWithoutLineEnds) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> answers;
    } cases[] = {
        {"lf", "one\ntwo\n", {"one", "two"}},
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"blanks kept", "  a b  \n\t x\t\n", {"  a b  ", "\t x\t"}},
        {"empty lines", "\n\r\n", {"", ""}},
        {"only one cr removed", "a\r\r\n", {"a\r"}},
        {"cr inside kept", "a\rb\n", {"a\rb"}},
        {"last line without end", "one\nlast", {"one", "last"}},
        {"end of input", "", {"", ""}},
        {"end of input after an answer", "one\n", {"one", "", ""}},
        {"nul kept", "a\0b\n"s, {"a\0b"s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asks as many questions as there are expected answers, so the end-of-input cases ask past
        // the last line.
        const Asked a = ask_all(c.input, static_cast<int>(c.answers.size()));
        EXPECT_EQ(a.answers, c.answers);
        // Each question is shown as it stands, trailing blank included, with
        // no line end of its own, also at the end of the input.
        std::string want;
        // For two answers this builds " q0 :  q1 : ", each prompt with its own leading and
        // trailing blank.
        for (std::size_t k = 0; k < c.answers.size(); ++k) want += " q" + std::to_string(k) + " : ";
        EXPECT_EQ(a.shown, want);
    }
}

// ask_yes reads and writes the standard streams, so they are redirected inline for each case.
TEST(Ask, StandardStreamsAndTheYesQuestions) {
    // Two questions in turn: the overwrite question, then one of a program's
    // own; yes is an answer whose first character is Y or y.
    struct Case {
        std::string input;
        bool first, second;
    } cases[] = {
        {"y\n", true, false},     {"Y\n", true, false},  {"yes please\n", true, false}, {"y\r\n", true, false},
        {"n\n", false, false},    {" y\n", false, false}, {"\n", false, false},          {"", false, false},
        {"N\nYes\n", false, true}, {"y\nn", true, false}, {"\ny", false, true},
    };
    // "\ny" shows that the second answer counts as yes even with no line end, while " y" is no
    // because only the first character is tested.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        std::istringstream in(c.input);
        std::ostringstream out;
        std::streambuf* const cin_buf = std::cin.rdbuf(in.rdbuf());
        std::streambuf* const cout_buf = std::cout.rdbuf(out.rdbuf());
        const bool first = plat::ask_yes(plat::OVERWRITE_QUESTION);
        const bool second = plat::ask_yes(" Overwrite [N]:");
        std::cin.rdbuf(cin_buf);
        std::cout.rdbuf(cout_buf);
        // Same reason as in ask_name_on_console: cases such as "" leave std::cin at its end.
        std::cin.clear();
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        // Both prompts are shown in every case, even when the input ended before the first answer.
        EXPECT_EQ(out.str(), " that file already exists, overwrite [n] :  Overwrite [N]:");
    }
}

// Each variant changes one field of OutputQuestion from the plain setup, and its cases show only
// the effect of that field.
TEST(Ask, AnOutputNameUntilTheRunMayWriteIt) {
    // In a folder holding the run's input in.dat and a file old.dat. Q is
    // the question, O the overwrite question, R the refusal of an input.
    const std::string Q = " name : ", O = plat::OVERWRITE_QUESTION, R = plat::OUTPUT_IS_INPUT;
    enum class Variant { Plain, BlankAllowed, Before, Written, Inputs, Accept };
    struct Case {
        const char* what;
        Variant variant;
        std::string input;
        std::string shown;
        const char* result;  // nullptr: the run ended at a blank answer
    } cases[] = {
        {"a new name", Variant::Plain, "new.dat\n", Q, "new.dat"},
        {"returned as typed", Variant::Plain, "new.dat  \n", Q, "new.dat  "},
        {"an input refused, asked again", Variant::Plain, "in.dat\nnew.dat\n", Q + R + "in.dat\n" + Q, "new.dat"},
        {"an input by another name", Variant::Plain, "./in.dat\nnew.dat\n", Q + R + "./in.dat\n" + Q, "new.dat"},
        {"an input refused, then the end", Variant::Plain, "in.dat\n", Q + R + "in.dat\n" + Q, nullptr},
        {"overwrite declined, then taken", Variant::Plain, "old.dat\nn\nold.dat\ny\n", Q + O + Q + O, "old.dat"},
        {"the end at the overwrite question", Variant::Plain, "old.dat\n", Q + O + Q, nullptr},
        {"a blank answer ends", Variant::Plain, "   \n", Q, nullptr},
        {"the end of input ends", Variant::Plain, "", Q, nullptr},
        {"a blank answer is no output", Variant::BlankAllowed, "  \n", Q, "  "},
        {"an input refused where blank is allowed", Variant::BlankAllowed, "in.dat\n\n", Q + R + "in.dat\n" + Q, ""},
        {"a line before each asking", Variant::Before, "in.dat\nnew.dat\n", " \n" + Q + R + "in.dat\n \n" + Q,
         "new.dat"},
        {"the file written is compared", Variant::Written, "in\nnew\n", Q + R + "in.dat\n" + Q, "new"},
        {"inputs named by the caller", Variant::Inputs, "m.ipm\nm.ipmx\n", Q + R + "m.ipm\n" + Q, "m.ipmx"},
        {"the caller's own check", Variant::Accept, "same\nold.dat\ny\n", Q + "!" + Q + O, "old.dat"},
    };
    testutil::TempDir dir;
    testutil::ChangeDir in_dir(dir.path());
    // in.dat is registered as the run's input in each case; old.dat exists so that naming it
    // brings up the overwrite question.
    testutil::write_file("in.dat", "input\n");
    testutil::write_file("old.dat", "old\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scope for each case, so inputs registered in one case are not seen in the next;
        // that is why register_input is called again inside the loop.
        plat::RunScope run;
        plat::register_input("in.dat");
        plat::OutputQuestion q;
        q.prompt = Q;
        q.no_name = [] { throw Ended{}; };
        switch (c.variant) {
        case Variant::Plain: break;
        // With no no_name step a blank answer is returned as typed ("  ") instead of ending the
        // run.
        case Variant::BlankAllowed: q.no_name = nullptr; break;
        case Variant::Before: q.before = " "; break;
        // The check is made on the mapped name, so "in" is refused as in.dat, but the name
        // returned is the answer itself ("new", not "new.dat").
        case Variant::Written: q.written = [](const std::string& n) { return n + ".dat"; }; break;
        // m.ipm is refused as though it were an input even though it was never registered; m.ipmx,
        // a different name, is accepted.
        case Variant::Inputs: q.inputs = {"m.ipm"}; break;
        case Variant::Accept:
            // Returning false asks again after the caller's own message "!". Names it accepts
            // still go through the usual checks, so old.dat then gets the overwrite question.
            q.accept = [](const std::string& n) {
                if (n != "same") return true;
                plat::prompt("!");
                return false;
            };
            break;
        }
        const NameAsked a = ask_name_on_console(c.input, [&] { return plat::ask_output_name(q); });
        EXPECT_EQ(a.shown, c.shown);
        // The streamed name is printed only when the expectation fails, that is, when a name was
        // returned where none was expected.
        if (c.result)
            EXPECT_EQ(a.name, std::optional<std::string>(c.result));
        else
            EXPECT_FALSE(a.name) << *a.name;
    }
    // No refusal or declined overwrite touched the input: in.dat still holds what it held before.
    EXPECT_EQ(testutil::read_file("in.dat"), "input\n");
}

// Each set lists the characters counted as blank. In every case significant_length equals the
// length of trim_right, as in "  a b  ", which trims to "  a b" with length 5.
TEST(Blanks, TestsAndTrimsBySet) {
    using plat::BLANK;
    using plat::BLANK_NUL;
    using plat::BLANK_TAB;
    using plat::BLANK_TAB_CR_NUL;
    struct Case {
        std::string in;
        std::string_view set;
        bool blank;
        std::string right, left, both;
        std::size_t length;
    } cases[] = {
        {"", BLANK, true, "", "", "", 0},
        {"   ", BLANK, true, "", "", "", 0},
        {"  a b  ", BLANK, false, "  a b", "a b  ", "a b", 5},
        {" \t ", BLANK, false, " \t", "\t ", "\t", 2},
        {" \t ", BLANK_TAB, true, "", "", "", 0},
        {"\ta\t", BLANK_TAB, false, "\ta", "a\t", "a", 2},
        {" \0 "s, BLANK, false, " \0"s, "\0 "s, "\0"s, 2},
        {" \0 "s, BLANK_NUL, true, "", "", "", 0},
        {"\0a \0"s, BLANK_NUL, false, "\0a"s, "a \0"s, "a", 2},
        {"a\r\n"s, BLANK_TAB_CR_NUL, false, "a\r\n"s, "a\r\n"s, "a\r\n"s, 3},
        {"a \t\r\0"s, BLANK_TAB_CR_NUL, false, "a", "a \t\r\0"s, "a", 1},
        {"\r\t \0"s, BLANK_TAB_CR_NUL, true, "", "", "", 0},
        {"a \t\r\0"s, BLANK_NUL, false, "a \t\r"s, "a \t\r\0"s, "a \t\r"s, 4},
    };
    for (const Case& c : cases) {
        // PrintToString escapes NUL, CR and tab, so a failing case's trace stays readable.
        SCOPED_TRACE(testing::PrintToString(c.in) + " in " + testing::PrintToString(std::string(c.set)));
        EXPECT_EQ(plat::is_blank(c.in, c.set), c.blank);
        EXPECT_EQ(plat::trim_right(c.in, c.set), c.right);
        EXPECT_EQ(plat::trim_left(c.in, c.set), c.left);
        EXPECT_EQ(plat::trim(c.in, c.set), c.both);
        EXPECT_EQ(plat::significant_length(c.in, c.set), c.length);
    }
    // The default set is the blank alone.
    EXPECT_TRUE(plat::is_blank("  "));
    EXPECT_FALSE(plat::is_blank(" \t"));
    EXPECT_EQ(plat::trim_right("a \0 "s), "a \0"s);
}

TEST(Ask, AnInputNameUntilAFileStandsAtIt) {
    // In a folder holding in.dat. Q is the question, M the missing line.
    const std::string Q = " name : ", M = " that file does not exist, try again ";
    enum class Variant { Plain, BlankAllowed, Before, TrimBoth, Missing };
    struct Case {
        const char* what;
        Variant variant;
        std::string input;
        std::string shown;
        const char* result;  // nullptr: the run ended at a blank answer
    } cases[] = {
        {"a file that stands", Variant::Plain, "in.dat\n", Q, "in.dat"},
        {"trimmed at its end", Variant::Plain, "in.dat  \n", Q, "in.dat"},
        {"a name without a file, asked again", Variant::Plain, "no.dat\nin.dat\n", Q + M + "\n" + Q, "in.dat"},
        {"leading blanks kept, so no file", Variant::Plain, "  in.dat\nin.dat\n", Q + M + "\n" + Q, "in.dat"},
        {"a blank answer ends", Variant::Plain, "   \n", Q, nullptr},
        {"the end of input ends", Variant::Plain, "", Q, nullptr},
        {"a name without a file, then the end", Variant::Plain, "no.dat\n", Q + M + "\n" + Q, nullptr},
        {"a blank answer is no input", Variant::BlankAllowed, "  \n", Q, ""},
        {"a line before each asking", Variant::Before, "no.dat\nin.dat\n", " \n" + Q + M + "\n \n" + Q, "in.dat"},
        {"the program's own trimming", Variant::TrimBoth, "  in.dat \n", Q, "in.dat"},
        {"the program's own missing line", Variant::Missing, "no.dat\nin.dat\n", Q + "!\n" + Q, "in.dat"},
    };
    testutil::TempDir dir;
    testutil::ChangeDir in_dir(dir.path());
    testutil::write_file("in.dat", "input\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No RunScope is opened here; the input question registers nothing across cases.
        plat::InputQuestion q;
        q.prompt = Q;
        q.no_name = [] { throw Ended{}; };
        switch (c.variant) {
        case Variant::Plain: break;
        case Variant::BlankAllowed: q.no_name = nullptr; break;
        case Variant::Before: q.before = " "; break;
        // By default only the end is trimmed, so "  in.dat" names no file. name_trimmed_both also
        // removes the leading blanks.
        case Variant::TrimBoth: q.trim = plat::name_trimmed_both; break;
        // Replaces the missing line; the line end after it is still written, giving "!\n".
        case Variant::Missing: q.missing = "!"; break;
        }
        const NameAsked a = ask_name_on_console(c.input, [&] { return plat::ask_input_name(q); });
        EXPECT_EQ(a.shown, c.shown);
        if (c.result)
            EXPECT_EQ(a.name, std::optional<std::string>(c.result));
        else
            EXPECT_FALSE(a.name) << *a.name;
    }
}

}  // namespace
