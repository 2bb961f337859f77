// The trend-restoring grid writer: a Geosoft grid of 4-byte floats from a
// window of a raw row file, optionally keeping the blanks of a reference grid
// and adding back a plane trend, started by one call and extended by later
// calls that append rows.
#pragma once

#include <span>
#include <string>

// Which edition of the writer runs. Meshexport: the output name ends at the
// first NUL or, when there is none, at the first blank, within the first 256
// characters of FILOUT.
enum class TrsoutEdition { Current, Meshexport };

// TRSOUT
//   FILOUT   output name: before its first NUL, or without trailing blanks
//            when it holds none (no default name)
//   LGRSFL   open reference grid (NX x NY floats after a 512-byte header, read
//            row after row from byte 512); read only when IMODE < 0
//   INDFLT   112: no trend
//   IMODE    < 0: nodes blank (at or below -1.0E30) in the reference stay as
//            the reference holds them
//   IHDR     0: create the file with a header; otherwise append the rows (to
//            a new file when none exists). Appending to a grid of NX columns
//            whose header matches its size (one an IHDR 0 call started) also
//            raises its row count and widens its range; a file without such
//            a header (one an appending call created) stays headerless.
//   IDIR     header row code 1 when 1, else -2 (rows are written in the
//            order given)
//   RESTDET  1: add ZCOEFF + XCOEFF (J-1) DX + YCOEFF (I-1) DY to window
//            node (column J, row I)
//   VIEW     VIEW[0], VIEW[2]: x and y origin of the header
//   ZNULL    header placeholders (median, mean, variance, and the range until
//            it is known)
//   LUDOUT   open raw row file: rows of NPX floats from byte 0; the window is
//            columns IEXTR+1 .. IEXTR+NX of rows JEXTR+1 .. JEXTR+NY
//   DATMIN, DATMAX  range of the non-blank values written (1.0E7 and -1.0E7
//            when there is none); with IHDR 0 also stored in the header
//   ILOGF    open log: with IHDR 0 the 51-byte line "Transformed range : "
//            min (14 characters) 3 blanks max (12 characters) CR LF; no log
//            when ILOGF is not positive
//   IERR     0; kGeoBadGeometry for a window that does not fit the raw rows
//            (IEXTR + NX > NPX, JEXTR + NY > NPY, negative sizes or offsets)
//            or a non-finite trend; kGeoArrayTooSmall for VIEW shorter than
//            3; kGeoCreateFailed (also an empty name, a name that leads to
//            an input of the run, and a symbolic link where a file would be
//            extended in place); kGeoReadFailed for
//            raw or reference rows that cannot be read; kGeoWriteFailed
//            (also for a log line that cannot be written; the grid is then
//            complete). A new file is written beside its name and put in
//            place when complete: after a failure nothing of it stays and a
//            file of its name stays as it was; a file it extends keeps its
//            earlier content.
// Both input handles stay open.
void TRSOUT(const std::string& FILOUT, int LGRSFL, int INDFLT, int IMODE, int IHDR, int IDIR, int RESTDET,
            std::span<const float> VIEW, float DX, float DY, float ZNULL, int LUDOUT, int NX, int NY, int NPX, int NPY,
            int IEXTR, int JEXTR, float ZCOEFF, float XCOEFF, float YCOEFF, float& DATMIN, float& DATMAX, int ILOGF,
            int& IERR, TrsoutEdition edition = TrsoutEdition::Current);

// The output name of TRSOUT: plat::name_to_nul, or for meshexport's edition
// plat::name_to_nul_or_blank of the first 256 characters.
std::string trsout_name(const std::string& FILOUT, TrsoutEdition edition);
