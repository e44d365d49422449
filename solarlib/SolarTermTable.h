// Solar-term days 1901-2050 (generated data, see tools/gen_solarterms.js).
// The byte of (year, month) is at (year - 1901) * 12 + (month - 1); its high
// nibble h puts the month's first term on day 15 - h, its low nibble l the
// second term on day 15 + l. Internal to the library.
#pragma once

enum { SOLAR_TERM_FIRST_YEAR = 1901, SOLAR_TERM_LAST_YEAR = 2050,
       SOLAR_TERM_TABLE_SIZE = (SOLAR_TERM_LAST_YEAR - SOLAR_TERM_FIRST_YEAR + 1) * 12 };

extern const unsigned char g_SolarTermDays[SOLAR_TERM_TABLE_SIZE];
