#pragma once
// The redirect rule of the platform stack's clients, which follow redirects hop by hop themselves so
// that each hop is checked: http and https only, and never from https down to http (the secure answer
// must not hand the request to a plain connection anyone on the way can read and change).

typedef struct _GUri GUri;

namespace utility {

bool isRedirectStatus(unsigned status);

// The next hop of a redirect from `from` to `location` (relative or absolute), or null when it is
// refused; a refusal is logged under `tag`.
GUri* redirectTarget(GUri* from, const char* location, const char* tag);

}  // namespace utility
