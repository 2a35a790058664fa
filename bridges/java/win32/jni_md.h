// JNI's machine-dependent types for the MinGW build: 32-bit int, 64-bit long
// long, and the Windows calling conventions of the machine's library.
#pragma once

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;
