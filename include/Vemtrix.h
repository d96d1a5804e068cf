/* The report library's two entry points, for hosts that load Vemtrix.so. */
#ifndef VEMTRIX_H
#define VEMTRIX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Stores the report's display name (Windows-1250, zero-terminated, valid
   while the library is loaded) and its number; the third argument is unused. */
void GetTypeName(const char** name, int32_t* number, int32_t unused);

/* Runs the report once: connects to the database with the user name and
   password, asks for the year and quarter, shows the result. The first,
   fifth and sixth arguments are unused. Failures leave as C++ exceptions
   derived from std::exception. */
void Analiza(int32_t unused1, const char* databaseName, const char* userName,
             const char* password, const char* unused5, int32_t unused6);

typedef void (*TGetTypeNameProc)(const char**, int32_t*, int32_t);
typedef void (*TAnalizaProc)(int32_t, const char*, const char*, const char*, const char*, int32_t);

#ifdef __cplusplus
}
#endif

#endif
