// Message translation: every translated message of the toolbox goes through
// the toolbox's own text domain, so catalogues work inside a host process whose
// default domain is its own.
#ifndef VANTRA_COMMON_I18N_H
#define VANTRA_COMMON_I18N_H

#include <libintl.h>

#define VANTRA_TEXT_DOMAIN "vantra"

inline const char* vantra_gettext(const char* msgid) { return dgettext(VANTRA_TEXT_DOMAIN, msgid); }

// Marks a message for the catalogue and translates it.
#define _(msgid) vantra_gettext(msgid)

#endif
