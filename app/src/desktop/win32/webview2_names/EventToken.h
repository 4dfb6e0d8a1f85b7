// WebView2.h includes "EventToken.h" as Windows' own headers spell it;
// MinGW-w64 names the same header in lower case.
#include <eventtoken.h>
