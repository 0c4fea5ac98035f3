// Python 3's textwrap.wrap(texto, ancho, subsequent_indent=sangria) with
// every other setting at its default: tabs expanded to columns of 8, the
// six ASCII blanks turned into spaces, chunks cut at spaces and after the
// hyphens of hyphenated words, long words broken, blanks dropped at the ends
// of lines. The receipts wrap their long item names with it.
//
// Lengths are counted in characters (code points). A byte that is not valid
// UTF-8 is read as U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace transversal::textwrap {

// The lines, possibly none (a text of blanks only). Python refuses a width
// below 1; here such a width gives no lines.
std::vector<std::string> envolver(std::string_view texto, int ancho, std::string_view sangria);

}  // namespace transversal::textwrap
