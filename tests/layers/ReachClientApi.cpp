// Compiled as the engine and the forms are: the client library's header stops the build.
#include <ibase.h>
