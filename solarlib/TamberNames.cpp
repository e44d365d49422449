/*
 * Defines the library's text constants; the term names must stay in calendar order because
 * tamberGetTermdayStr reads term n at index n - 1.
 */
#include "TamberNames.h"

const CString g_strTamberRegRoot = "SOFTWARE\\keldarix\\tamber\\";
const CString g_strTamberVersion = "3.00";
const CString g_strTamberServer = "TamberServer";
const CString g_strTamberClient = "TamberClient";

const CString g_strTermNames[24] = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分",
    "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
    "小暑", "大暑", "立秋", "处暑", "白露", "秋分",
    "寒露", "霜降", "立冬", "小雪", "大雪", "冬至",
};

const CString g_strNoTermDay = "今天不是节气";
