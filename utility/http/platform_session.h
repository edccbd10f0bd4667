#pragma once
// The one place the platform stack's sessions and requests are set up, for every client over it.

#include <map>
#include <string>

typedef struct _GUri GUri;
typedef struct _SoupMessage SoupMessage;
typedef struct _SoupSession SoupSession;

namespace utility {

// A session in which every socket wait (connecting, the reply, each read, an idle connection) ends
// after `timeoutSeconds`, bodies are passed on as sent (no content decoding, no Accept-Encoding), and
// each request takes the route the desktop's proxy resolver gives. It belongs to the calling thread's
// thread-default main context.
SoupSession* newPlatformSession(unsigned timeoutSeconds);

// A request's own header lines, by name.
using HeaderBlock = std::map<std::string, std::string>;

// A GET of `uri`: the header block (`block` and the program's user agent line, ordered by name), then the
// lines that ask for a fresh copy from the origin. The stack does not follow its redirects: the caller
// follows them hop by hop, so that the redirect rule checks each hop.
SoupMessage* newPlatformGet(GUri* uri, HeaderBlock block);

}  // namespace utility
