// File-name rules, side by side. A name arrives as typed text, a command-line
// argument, or a fixed-length field padded with blanks or ended by a NUL;
// the routines that take one differ in small ways in what they keep of it.
// Each way is a function of its own here, and its comment says how it differs
// from its neighbours, so that the differences can be seen and tested
// together. Stems and extensions work on the last path component only ("/"
// and "\" both separate directories): a "." inside a directory name never
// ends a stem.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// ---- the significant part of a name ---------------------------------------

// Trailing blanks removed. Leading blanks, blanks inside and NULs are kept.
// The survey programs' names, and the base of a scratch-file name.
std::string name_trimmed(std::string_view name);

// Trailing blanks and NULs removed (NULs and blanks inside kept: "a\0b \0"
// gives "a\0b"). isoline's, obsmerge's and polymask's names.
std::string name_trimmed_nul(std::string_view name);

// Leading and trailing blanks and NULs removed, blanks inside kept. The mesh
// programs' names.
std::string name_trimmed_both(std::string_view name);

// Up to the first NUL, blanks before it kept; a NUL in the first position
// gives "". Without a NUL, name_trimmed. The gridder's point file, the
// section-grid writer's current edition, the grid reader, the contour grid
// reader.
std::string name_to_nul(std::string_view text);

// As name_to_nul, but a NUL in the first position does not cut: the text is
// then name_trimmed whole ("\0in.grd  " gives "\0in.grd"). The Geosoft grid
// writer and the grid transforms.
std::string name_to_nul_after_first(std::string_view text);

// Up to the first NUL (a NUL first gives ""), then trailing blanks removed
// ("ab \0c" gives "ab", where name_to_nul gives "ab "). The grid row files.
std::string name_to_nul_trimmed(std::string_view text);

// Up to the first NUL, otherwise up to the first blank (the name ends at a
// blank, "a.grd b" gives "a.grd"; leading blanks give ""). The section-grid
// writer's edition for meshexport.
std::string name_to_nul_or_blank(std::string_view text);

// ---- stems -----------------------------------------------------------------

// name_trimmed, then cut at the first "." of the last path component; the
// whole name when that component holds no ".". "a.b.c  " gives "a".
std::string name_stem(std::string_view name);

// Cut at the last "." of the last path component, blanks kept. "a.b.grd"
// gives "a.b". The mesh programs' outputs.
std::string name_stem_last_dot(std::string_view name);

// The last path component alone, cut at its first ".", blanks kept.
// "dir/N45W120.hgt" gives "N45W120". Elevation tile names.
std::string name_base_stem(std::string_view name);

// ---- extensions ------------------------------------------------------------

// Does the last path component (of name_trimmed) hold a "."?
bool name_has_dot(std::string_view name);

// Does the last path component (of name_trimmed) contain TEXT?
bool name_contains(std::string_view name, std::string_view text);

// NAME with EXT appended unless its last path component already contains EXT
// in lower or upper case (".ipm" or ".IPM"; EXT is given in lower case).
// NAME itself is not trimmed.
std::string name_with_extension(std::string_view name, std::string_view ext);

// The first FROM (in lower case; otherwise in upper case) of the last path
// component and everything after it replaced by TO; NAME unchanged when the
// component holds neither. "out.gxf.bak" with ".gxf", ".grd" gives "out.grd".
std::string name_replace_extension(std::string_view name, std::string_view from, std::string_view to);

// PREFIX put in front of the last path component.
std::string name_prefixed(std::string_view name, std::string_view prefix);

}  // namespace plat
