#pragma once
// The arvale-calc reference: every registered window with its controls (names, kinds, captions and
// limits), written as Markdown from the windows themselves, so docs/arvale-calc.md cannot drift from
// the program. `arvale-calc --reference > docs/arvale-calc.md` refreshes it.

#include <ostream>

namespace arvale::cli {

void WriteReference(std::ostream& out);

}  // namespace arvale::cli
