// ipdgrids' name rules: stems, input and output names, the run log.
#include <gtest/gtest.h>

#include <string>

#include "ipdgrids/lib/names.hpp"
#include "testutil.hpp"

// Each case checks all four names derived from one given name: an extension other than .ipd, in
// any case, gets .ipd appended, so "l1.dat" opens "l1.dat.ipd". The stem ends at the first dot of
// the last path part, so "a.b.ipd" gives "a" while "d.x/l1" keeps its directory dot.
TEST(IpdgridsNames, StemsAndDerivedNames) {
    struct Case {
        std::string given, stem, input, out, log;
    };
    const Case cases[] = {
        {"line1", "line1", "line1.ipd", "line1.out", "line1.log"},
        {"line1.ipd", "line1", "line1.ipd", "line1.out", "line1.log"},
        {"a.b.ipd", "a", "a.b.ipd", "a.out", "a.log"},
        {"L2.IPD", "L2", "L2.IPD", "L2.out", "L2.log"},
        {"l1.dat", "l1", "l1.dat.ipd", "l1.out", "l1.log"},
        {"./l1.ipd", "./l1", "./l1.ipd", "./l1.out", "./l1.log"},
        {"d.x/l1", "d.x/l1", "d.x/l1.ipd", "d.x/l1.out", "d.x/l1.log"},
        {"d.ipd\\l1", "d.ipd\\l1", "d.ipd\\l1.ipd", "d.ipd\\l1.out", "d.ipd\\l1.log"},
        {"line1.ipd   ", "line1", "line1.ipd", "line1.out", "line1.log"},
        {"my line.ipd", "my line", "my line.ipd", "my line.out", "my line.log"},
        {"my dir/l1.ipd", "my dir/l1", "my dir/l1.ipd", "my dir/l1.out", "my dir/l1.log"},
    };
    for (const Case& c : cases) {
        // The quotes make trailing blanks, as in "line1.ipd   ", visible in a failure.
        SCOPED_TRACE("\"" + c.given + "\"");
        EXPECT_EQ(ipdgrids::stem(c.given), c.stem);
        EXPECT_EQ(ipdgrids::input_name(c.given), c.input);
        EXPECT_EQ(ipdgrids::command_line_output(c.given), c.out);
        // The log is named from the input name, not from the given text.
        EXPECT_EQ(ipdgrids::run_log_name(ipdgrids::input_name(c.given)), c.log);
    }
}
