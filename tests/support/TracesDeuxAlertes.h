#pragma once

// The traces that the window's tests read, whatever renders the window.

// Two alerts. The first has three computers whose names and users exercise the orders; the
// second a station with an accented letter (Windows-1252 E9) and a merged seen line.
constexpr char kTracesDeuxAlertes[] =
    "05/03/2024 14:30:12  PC2 [10.0.0.2] ; bernard\r\n"
    "05/03/2024 14:30:12  pc1 [10.0.0.10] ; Zoe\r\n"
    "05/03/2024 14:30:12  PC1 [10.0.0.9] ; alice\r\n"
    "06/03/2024 09:00:00  PC-\xE9t\xE9 [10.0.0.3] ; claire\r\n"
    "06/03/2024 09:00:00  PC1 [10.0.0.9] ; alice\r\n"
    "06/03/2024 09:00:00  PC1 [10.0.0.9] ; alice ; 06/03/2024 09:05:00\r\n";
