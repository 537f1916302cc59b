#pragma once

// Whether a space-separated extension list, GL's or EGL's, names pName as a
// whole word: a bare search would take GL_EXT_foo for GL_EXT_foo_bar. A null
// list (no context current, say) names nothing.
bool ExtensionListed(const char* pList, const char* pName);
