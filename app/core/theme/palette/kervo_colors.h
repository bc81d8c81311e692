#pragma once

#include <QColor>

namespace tavrin {

// Every colour of the program, by role (ARGB). Screens pick them through the theme's style
// sheets and kervoColor(); printed documents use the print roles. This header is the one place
// a colour is written as a number (tests/checks/colours.py holds everyone else to it).
#define TAVRIN_KERVO_COLORS(X)                                                                      \
    X(brandBlue, 0xFF0B57D0)                                                                       \
    X(brandBlueHover, 0xFF0A4DB8)                                                                  \
    X(brandBluePressed, 0xFF08409A)                                                                \
    X(lightBlue, 0xFFD3E3FD)           /* icon squares, selected chips */                          \
    X(accentText, 0xFF0842A0)          /* dark blue on lightBlue: counts, codes, chosen chips */   \
    X(screenBackground, 0xFFF0F4F9)                                                                \
    X(surface, 0xFFFFFFFF)                                                                         \
    X(onAccent, 0xFFFFFFFF)            /* text and icons on filled buttons and badges */           \
    X(border, 0xFFE0E4EC)                                                                          \
    X(fieldFill, 0xFFF8F9FA)                                                                       \
    X(primaryText, 0xFF1F1F1F)                                                                     \
    X(secondaryText, 0xFF5F6368)                                                                   \
    X(hintText, 0xFF9AA0A6)                                                                        \
    X(topBar, 0xFF0F172A)              /* dark slate; also the overlay scrim */                    \
    X(topBarText, 0xFFF8FAFC)                                                                      \
    X(topBarChipText, 0xFFE2E8F0)                                                                  \
    X(statusOnline, 0xFF22C55E)                                                                    \
    X(navBackground, 0xFF1E293B)       /* sidebar; chips on the top bar */                         \
    X(navText, 0xFFCBD5E1)                                                                         \
    X(navMuted, 0xFF94A3B8)                                                                        \
    X(navDivider, 0xFF334155)                                                                      \
    X(navHover, 0xFF273549)                                                                        \
    X(endShiftText, 0xFFFCA5A5)                                                                    \
    X(endShiftBorder, 0xFFEF4444)                                                                  \
    X(endShiftHover, 0x1FEF4444)       /* endShiftBorder at 12 % */                                \
    X(errorBackground, 0xFFF8D7DA)                                                                 \
    X(errorText, 0xFF842029)                                                                       \
    X(errorBorder, 0xFFF1AEB5)                                                                     \
    X(danger, 0xFFB3261E)              /* destructive buttons, negative amounts */                 \
    X(dangerHover, 0xFF9C1F19)                                                                     \
    X(destructiveText, 0xFFD93025)     /* outlined and text buttons that remove */                 \
    X(destructiveHover, 0xFFFCE8E6)                                                                \
    X(success, 0xFF146C2E)             /* positive amounts, confirmations */                       \
    X(successBackground, 0xFFD1E7DD)                                                               \
    X(successText, 0xFF0F5132)         /* dark green on successBackground */                       \
    X(warningBackground, 0xFFFFF3CD)   /* pale yellow */                                           \
    X(warningText, 0xFF8A6D00)         /* dark amber on warningBackground */                       \
    X(dialogInputBorder, 0xFFD5DBE5)                                                               \
    X(outlinedBorder, 0xFFC9D3E3)                                                                  \
    X(hoverFill, 0xFFF3F6FC)           /* outlined and choice buttons under the mouse */           \
    X(textButtonHover, 0xFFEEF3FC)                                                                 \
    X(iconButtonHover, 0xFFEEF1F6)                                                                 \
    X(closeIconHover, 0xFFF1F3F4)                                                                  \
    X(disabledInputFill, 0xFFF1F3F4)                                                               \
    X(disabledButtonText, 0xFFF5F8FC)                                                              \
    X(disabledFill, 0xFFC5D3EA)                                                                    \
    X(scrollHandle, 0xFFC9CED6)                                                                    \
    X(chipText, 0xFF3C4043)                                                                        \
    X(chipBorder, 0xFFDADCE0)                                                                      \
    X(chipHover, 0xFFF1F5FC)                                                                       \
    X(lineDivider, 0xFFEDF0F5)         /* between cart lines */                                    \
    X(quantityBorder, 0xFFC2D3F2)                                                                  \
    X(quantityFill, 0xFFF4F8FF)                                                                    \
    X(footerFill, 0xFFF8FAFD)                                                                      \
    X(dragHandle, 0xFFD0D5DD)                                                                      \
    X(inCartTint, 0xFFEEF4FE)          /* product tile already in the cart */                      \
    X(tileHoverBorder, 0xFFB9C8E4)                                                                 \
    X(tileHoverFill, 0xFFFAFCFF)                                                                   \
    X(placeholderFill, 0xFFE8EEF6)     /* product picture not loaded */                           \
    X(qrModule, 0xFF111418)            /* product QR on screen */                                  \
    X(qrFinder, 0xFF0B3B8C)                                                                        \
    X(cameraAccent, 0xFF8AB4F8)        /* light blue on the dark camera area */                    \
    X(cameraBackground, 0xFF000000)                                                                \
    X(cameraText, 0xFFE8EAED)                                                                      \
    X(switchTrackOff, 0xFFE8EBF0)                                                                  \
    X(switchBorderOff, 0xFFC4C9D2)                                                                 \
    X(switchKnobOff, 0xFF80868B)                                                                   \
    X(switchKnobOn, 0xFFFFFFFF)                                                                    \
    X(snackBar, 0xFF323232)                                                                        \
    X(shadow, 0xFF000000)              /* drop shadows, used with a low alpha */                   \
    X(previewBackdrop, 0xFFE0E0E0)     /* behind the pages of a PDF preview */                     \
    X(previewErrorText, 0xFFB71C1C)                                                                \
    X(previewErrorBackground, 0xFFFFEBEE)                                                          \
    X(ink, 0xFF000000)                 /* printed text, rules and QR modules */                    \
    X(paper, 0xFFFFFFFF)                                                                           \
    X(printRule, 0xFFE0E0E0)                                                                       \
    X(printHeaderFill, 0xFFEEEEEE)                                                                 \
    X(printBoxFill, 0xFFF5F5F5)                                                                    \
    X(printLabel, 0xFF424242)          /* receipt labels */                                        \
    X(printMuted, 0xFF616161)          /* receipt footer and tear line */                          \
    X(printCaption, 0xFF757575)        /* notes and captions on A4 pages */                        \
    X(printRuleStrong, 0xFFBDBDBD)                                                                 \
    X(printRuleFaint, 0xFFD0D0D0)                                                                  \
    X(printPaleFill, 0xFFF0F1F3)                                                                   \
    X(printAccent, 0xFF0D47A1)         /* headings on the catalogue */

struct KervoColors {
#define TAVRIN_KERVO_COLOR_MEMBER(name, argb) static constexpr QRgb name = argb;
    TAVRIN_KERVO_COLORS(TAVRIN_KERVO_COLOR_MEMBER)
#undef TAVRIN_KERVO_COLOR_MEMBER
};

inline QColor kervoColor(QRgb argb) { return QColor::fromRgba(argb); }

} // namespace tavrin
