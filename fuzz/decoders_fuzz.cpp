// Text-field decoders, free-format reads from a string and fixed-column
// fields on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/fields.hpp"
#include "textio/freeformat.hpp"
#include "textio/textfields.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Both decoder editions run on the same text, each with fresh value and error variables.
    for (DcEdition ed : {DcEdition::Current, DcEdition::Early}) {
        int iv = 0, ierr = 0;
        DCINT(text, iv, ierr, ed);
        std::vector<int> ivals(8);
        DCIARR(text, ivals, 8, ierr, ed);
    }
    double d = 0;
    int ierr = 0;
    DCDOUB(text, d, ierr);
    float f = 0;
    DCREAL(text, f, ierr);
    std::vector<float> vals(16);
    // A positive and a negative count are both tried; nval is a fresh copy for each pass, so the
    // loop value stays as listed whatever the call does with it.
    for (int n : {3, -16}) {
        int nval = n;
        DCRARR(text, vals, nval, ierr);
    }
    std::vector<double> dvals(6);
    DCDARR(text, dvals, 6, ierr);
    // TRIM and UPPER are given the copy t, so the later reads still see the input as it came.
    std::string t = text;
    int nc = 0;
    TRIM(t, nc);
    TAIL(text, nc);
    UPPER(t, static_cast<int>(t.size()));

    int i1 = 0;
    float f1 = 0;
    double d1 = 0;
    std::vector<float> arr(5);
    // One free-format read fills targets of four kinds: an int, a float, a double and a float
    // array.
    textio::read_free(text, {i1, f1, d1, arr});
    textio::is_free_number(text, textio::Target::Kind::Real);
    double v = 0;
    textio::read_F(text, 3, v);
    textio::read_F(text, 0, v, -2);
    int iw = 0;
    textio::read_I(text, iw);
    return 0;
}
