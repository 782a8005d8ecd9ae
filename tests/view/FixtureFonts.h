#pragma once
// Small fonts built for the view tests and made known to fontconfig, so that
// faces no Linux system has resolve like installed ones.

#include <QtCore/QString>

struct CFixtureFonts
{
    QString m_strGillSans;      // "GillSans Bridge": a (3,0) symbol map with [ ] { } A and the space
    QString m_strNoNbsp;        // "QV NoNbsp Sans": ASCII without U+00A0
    QString m_strVanished;      // "QV Vanished": known to fontconfig, its file removed
};

// Builds the fonts into a temporary folder and registers them once per process.
const CFixtureFonts& FixtureFonts();
