#pragma once

// Mesa unloads its GL driver when an EGL display is terminated, and the
// caches the driver keeps (the shaders of its mipmap generation, say) are
// then referenced from nowhere: the leak checker of a sanitizer build would
// report Mesa's memory as ours. Such builds keep the driver mapped once EGL
// has loaded it, so everything our code allocates is still checked.

// Call while a display is initialized, before it is terminated. Does nothing
// in a build without the leak checker.
void KeepDriverMappedWhenLeakChecked();
