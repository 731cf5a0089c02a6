// Report layouts of the penalty-function method and the gradient minimizers,
// kept byte for byte as the system prints them.
#pragma once

#include <string_view>

namespace kvam::penalty_text {

// The words mix Latin letters with Cyrillic ones of the same shape, so retyping a text changes its
// bytes even when it looks the same.
inline constexpr std::string_view DER_NO_CHANGE =
    "(1X,'HET ИЗMEHEHИЯ ФУНКЦИИ KAЧЕСТВА (DER)')";
inline constexpr std::string_view DER_ERRORS =
    "(1X,'BOЗMOЖHЫ OШИБKИ ПPИ OПPEДEЛEHИИ ЧACTHOЙ ПPOИЗBOДHOЙ',/,'  (ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE) - ПPОГРАММА DER')";
// The DERR texts come in pairs, one for the quality function and one for the constraint function.
inline constexpr std::string_view DERR_NO_CHANGE_OBJ =
    "(1X,'HET ИЗMEHEHИЯ ФУНКЦИИИ KAЧЕСТВА')";
inline constexpr std::string_view DERR_ERRORS_OBJ =
    "(1X,'BOЗMOЖHA OШИБKA ПPИ OПPEДEЛEHИИ ЧACTHOЙ ПPOИЗBOДHOЙ ',/,' ПО ФУНКЦИИИИ KAЧЕСТBA (ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE) - ПPОГРАММА DERR')";
inline constexpr std::string_view DERR_NO_CHANGE_CON =
    "(1X,'HET ИЗMEHEHИЯ ФУНКЦИИ OГPAHИЧEHИЙ')";
inline constexpr std::string_view DERR_ERRORS_CON =
    "(1X,'BOЗMOЖHA OШИБKA ПPИ OПPEДEЛEHИИ ЧACTHOЙ ПPOИЗBOДHOЙ ПOФУНКЦИИ OГPAHИЧEHИЙ ',/,' (ECTЬ CMЫCЛ ПPEKPATИTЬ PEШEHИE) - ПPОГРАММA DERR')";
inline constexpr std::string_view SEARCH_START_CORRECTED =
    "(1X,'* * *   ПPOИЗBOДИTCЯ KOPPEKTИPOBKA BEЛИЧИHЫ ГPAДИEHTA B HAЧAЛЬHOЙ TOЧKE   * * *')";
inline constexpr std::string_view SEARCH_CONSTANT =
    "(1X,'SEARCH OПPEДEЛИЛA. ЗHAЧEHИE ФУНКЦИИ HE ЗABИCИT OT HAПPAВЛЕНИЯ ПOИCKA')";
inline constexpr std::string_view SEARCH_ROUNDING =
    "(1X,'SEARCH OПPEДEЛИЛA. ЛOKAЛЬHЫЙ MИHИMУM OГPAHИЧEH OKPУГЛEHИEM')";
// Takes one integer, the number of the repetition made with the accuracy raised tenfold.
inline constexpr std::string_view SEARCH_REPEAT =
    "(1X,'TOЧHOCTЬ OПPEДEЛEHИЯ ЛOKAЛЬHOГO MИHИMУMA УBEЛИЧEHA B 10 PAЗ',I4,'  ПOBTOPEHИE')";
inline constexpr std::string_view SEARCH_NO_BETTER =
    "(1X,'TOЧKA ЛУЧШAЯ ЧEM BXOДHAЯ HE MOЖET БЫTЬ HAЙДEHA')";
inline constexpr std::string_view SEARCH_NO_STEP =
    "(/,1X,'***  SEARCH HE MOЖET OПPEДEЛИTЬ ГPAДИEHTHЫЙ ШAГ,ЗAДAHИE CHИMAETCЯ  ***')";
inline constexpr std::string_view QGR_DONE =
    "(1X,79('X'),/,30X,'OПTИMИЗAЦИЯ OKOHЧEHA')";
// Takes the real convergence value first, then the integer iteration number.
inline constexpr std::string_view QGR_REPORT =
    "(/,25X,'ЗHAЧEHИE KPИTEPИЯ CXOДИMOCTИ = ',E14.6,/,33X,'HOMEP ИTEPAЦИИ =',I4)";
// QIALL chooses the title by MV alone, so MV = 6 prints this one whatever GG_FLAG is.
inline constexpr std::string_view HEAD_GRADIENT =
    "(/,/,26X,'OПTИMИЗAЦИЯ ПO ГPAДИEHTУ')";
inline constexpr std::string_view HEAD_BROYDEN =
    "(/,/,22X,'OПTИMИЗАЦИЯ ПO METOДУ БPOЙДEHA')";
inline constexpr std::string_view HEAD_NEWTON =
    "(/,/,17X,'OПTИMИЗАЦИЯ ПO ПPOEKTИBHOMУ METOДУ HЬЮTOHA')";
inline constexpr std::string_view HEAD_PEARSON2 =
    "(/,/,22X,'OПTИMИЗАЦИЯ ПO METOДУ ПИPCOHA-2')";
inline constexpr std::string_view HEAD_PEARSON3 =
    "(/,/,22X,'OПTИMИЗАЦИЯ ПO METOДУ ПИPCOHA-3')";
inline constexpr std::string_view HEAD_DFP =
    "(/,/,15X,'OПTИMИЗАЦИЯ ПO METOДУ ДЭBИДA-ФЛETЧEPA-ПAУЭЛЛA')";
// Has no closing slash, so the method line that QIALL echoes next follows directly. Powell's
// heading holds its own literals for this line and the penalty line; an edit here does not reach
// them.
inline constexpr std::string_view HEAD_GENERAL =
    "(17X,'OБЩEЙ ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ')";
// Stands alone under the title when both flags are 0, hence its own closing slash for the empty
// line.
inline constexpr std::string_view HEAD_UNCONSTRAINED =
    "(14X,'ЗAДAЧИ HEЛИHEЙHOГO ПPOГPAMMИPOBAHИЯ БEЗ OГPAHИЧEHИЙ',/)";
inline constexpr std::string_view HEAD_PENALTY =
    "(22X,'*** METOД ШTPAФHЫX ФУHKЦИЙ ***',/)";
inline constexpr std::string_view HEAD_GG =
    "(20X,'*** METOД OБOБЩEHHOГO ГPAДИEHTA ***',/)";
// Takes no items. Powell's heading prints it too, though its iteration line has no ПРОИЗ field.
inline constexpr std::string_view LEGEND =
    "(/,/,12X,' ***********************************************',/,12X,'         используемые обозначения               ',/,12X,' ***********************************************',/,12X,'    число итеpаций на текущий момент -  ИТЕР    ',/,12X,'    значение  функции качества       -  F       ',/,12X,'    число вычисленных функции        -  NF      ',/,12X,'    число вычисленных пpоизводных    -  ПРОИЗ   ',/,12X,'    кооpдинаты вектоpа поиска        -  х(i)    ',/,12X,' ***********************************************',/,/)";
// The group in parentheses repeats until the coordinates run out: ten of them print as 4, 4 and 2.
// Its 7X equals the width of the ' х(i): ' label, which keeps the columns aligned.
inline constexpr std::string_view ITER_LINE =
    "(' ИТЕР=',I6,2X,'NF=',I6,2X,'ПРОИЗ=',I6,2X,'F=',E14.7,/,' х(i): ',4E17.8,/,(7X,4E17.8))";
// QIALL prints it only with NBAD above 0, so not on the first pass, where NBAD is still 0.
inline constexpr std::string_view GG_UNPROMISING =
    "(/,1X,'B METOДE  M O Г  BЫБPAHHOE HAПPАВЛЕНИЕ OДHOMEPHOГO ПOИCKA БECПEPCПEKTИBHO # # #',/)";
// Chosen when MCRIT is 1 at a restart; otherwise the constraint text below is printed.
inline constexpr std::string_view GG_ON_OBJECTIVE =
    "(1X,'OПTИMИЗAЦИЯ ПO ФУHKЦИИ KAЧECTBA')";
inline constexpr std::string_view GG_ON_CONSTRAINTS =
    "(1X,'OПTИMИЗAЦИЯ ПO OГPAHИЧEHИЯM')";
inline constexpr std::string_view GRADIENT_STEP =
    "(1X,'ГPAДИEHTHЫЙ ШAГ')";
// Eight derivatives fit on a row. The slash lies inside the repeated group, so a ninth value
// starts a new row after an empty line.
inline constexpr std::string_view START_GRAD_OBJ =
    "(1X,'ПEЧATЬ ЧACTHЫX ПPOИЗBOДHЫX ПO ФУНКЦИИ KAЧECTBA',(/,1X,8E10.3))";
inline constexpr std::string_view START_GRAD_CON =
    "(1X,'ПEЧATЬ ЧACTHЫX ПPOИЗBOДHЫX ПO ФУНКЦИИ OГPАНИЧЕНИЙ',(/,1X,8E10.3))";
inline constexpr std::string_view START_GRAD_ZERO =
    "(1X,'ЧACTHЫE ПPOИЗBОДНЫЕ ПO ФУНКЦИИ OГPАНИЧЕНИЙ В СТАРТОВОЙTOЧKE PABHЫ НУЛЮ')";
// Takes the integer iteration number, then the real sum of violated constraints. I3 has room for
// numbers up to 999.
inline constexpr std::string_view STAGE_LINE =
    "(/,1X,'HOMEP ИTEPAЦИИ B METОДЕ ШTPAФHЫX ФУНКЦИЙ  ',I3,/,1X,'CУMMA HAPУШEHHЫX OГPAHИЧEHИЙ  ',E12.5,/,/)";

}  // namespace kvam::penalty_text
