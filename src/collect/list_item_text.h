#pragma once

#include <string>
#include <string_view>

namespace tessaly {

// A name or price text from a page as the item list keeps it (GBK): the
// HTML entities a page writes its texts with decoded (&amp; &lt; &gt; &quot;
// &apos; &#39; &nbsp; and numeric ones GBK can hold), and made safe for the
// list file, whose fields are joined by "||": an ASCII "|" that follows a "|"
// byte becomes a space, and so does one that ends the text, since the
// separator would follow it. A text ending in a double-byte character whose
// second byte is "|" gets a space after it for the same reason.
std::string listItemText(std::string_view pageText);

}  // namespace tessaly
