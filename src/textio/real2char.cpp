#include "textio/real2char.hpp"

#include "platform/blanks.hpp"
#include "textio/fields.hpp"

int REAL2CHAR(float RVAL, int NWID, int NDIG, std::string& CHFIELD) {
    // Width and decimals are one- or two-digit fields of the built format.
    if (NWID < 1 || NWID > 99 || NDIG < 0 || NDIG > 99) {
        CHFIELD.clear();
        return 0;
    }
    CHFIELD = textio::fmt_F(static_cast<double>(RVAL), NWID, NDIG);
    return static_cast<int>(plat::significant_length(CHFIELD));
}

int INT2CHAR(int INUM, std::string& CHSTRF) {
    CHSTRF = std::to_string(INUM);
    return static_cast<int>(CHSTRF.size());
}
