// The ODBC call set of the platform's driver manager (unixODBC on Linux,
// odbc32 on Windows).
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

// The SQL Server TIME type, not in the standard headers.
#ifndef SQL_SS_TIME2
#define SQL_SS_TIME2 (-154)
#endif
