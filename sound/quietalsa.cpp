/*
 * Loads libasound and replaces its error handler with an empty one, holding the library until
 * destruction.
 */
#include "sound/quietalsa.h"

#include <dlfcn.h>

namespace quorvex {

namespace {

using AlsaErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);

void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

} // namespace

// dlopen counts references, so a later load of this library by SDL shares the same handler.
QuietAlsa::QuietAlsa() : library_(dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL))
{
    if (!library_)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto setHandler =
            reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler")))
        setHandler(ignoreAlsaError);
}

QuietAlsa::~QuietAlsa()
{
    if (library_)
        dlclose(library_);
}

} // namespace quorvex
