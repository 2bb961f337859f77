// Text layouts of the suite: field edits, record layouts, free-format lines.
#pragma once

#include "textio/console.hpp"
#include "textio/fields.hpp"
#include "textio/freeformat.hpp"
#include "textio/item.hpp"
#include "textio/layout.hpp"
