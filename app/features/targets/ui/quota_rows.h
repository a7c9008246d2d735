#pragma once

#include "core/widgets/korvan_icons.h"
#include "features/targets/models/target_metrics.h"

#include <QColor>
#include <QString>

#include <array>

namespace korvan {

// One row of the quota editor: the two quotas of a category under its store and staff labels.
struct QuotaRow
{
    const char *storeLabel;
    const char *staffLabel;
    qint64 TargetMetrics::*s1;
    qint64 TargetMetrics::*s2;
    // The category's own glyph: a quota is a goal, drawn apart from the line types that count towards it.
    KorvanIcon glyph;
    QRgb accent;
    // The row is a share of the one above it, its pieces counted there as well.
    bool isSubtype = false;
};

// The editor's order, which differs from the progress order: the most sold categories first.
inline constexpr std::array<QuotaRow, 14> kQuotaRows{{
    {"Portabilità (MNP)", "MNP", &TargetMetrics::mnp1, &TargetMetrics::mnp2, KorvanIcon::phoneForwarded, 0xFF3F51B5},
    {"Attivazione Linea (AL)", "AL", &TargetMetrics::al1, &TargetMetrics::al2, KorvanIcon::simCard, 0xFF2196F3},
    {"Nerox Unica / Convergenza", "UNICA", &TargetMetrics::unica1, &TargetMetrics::unica2, KorvanIcon::merge,
     0xFFFF9800},
    {"Nuovo Impianto (NIP / Fibra)", "NIP", &TargetMetrics::nip1, &TargetMetrics::nip2, KorvanIcon::toolCase,
     0xFF00BCD4},
    {"Contenuti & Intrattenimento (Totale)", "Contenuti (Totale)", &TargetMetrics::contenuti1,
     &TargetMetrics::contenuti2, KorvanIcon::tv, 0xFFFF5252},
    {"Di cui Calcio & DAZN", "  ↳ di cui Calcio / DAZN", &TargetMetrics::calcio1, &TargetMetrics::calcio2,
     KorvanIcon::football, 0xFF4CAF50, true},
    {"Telepass", "Telepass", &TargetMetrics::telepass1, &TargetMetrics::telepass2, KorvanIcon::directionsCar,
     0xFFFF8F00},
    {"Finanziamenti (Fin)", "Fin", &TargetMetrics::fin1, &TargetMetrics::fin2, KorvanIcon::creditCard, 0xFF9C27B0},
    {"Customer Base (CB)", "CB", &TargetMetrics::cb1, &TargetMetrics::cb2, KorvanIcon::people, 0xFFFF5722},
    {"Upselling / Cambio Offerta", "Upselling", &TargetMetrics::upselling1, &TargetMetrics::upselling2,
     KorvanIcon::trendingUp, 0xFF673AB7},
    {"Servizi Business", "Business", &TargetMetrics::business1, &TargetMetrics::business2, KorvanIcon::business,
     0xFF607D8B},
    {"Energia Nerox", "Energia Nerox", &TargetMetrics::energiaNerox1, &TargetMetrics::energiaNerox2, KorvanIcon::bolt,
     0xFF2196F3},
    {"Energia Non Nerox", "Energia Non Nerox", &TargetMetrics::energiaAltri1, &TargetMetrics::energiaAltri2,
     KorvanIcon::flash, 0xFF009688},
    {"Ricontatti / Bollette", "Ricontatti / Bollette", &TargetMetrics::ricontatti1, &TargetMetrics::ricontatti2,
     KorvanIcon::eventRepeat, 0xFFFFC107},
}};

// The sums of the fourteen S1 and of the fourteen S2 quotas, calcio included.
[[nodiscard]] qint64 sumS1(const TargetMetrics &metrics);
[[nodiscard]] qint64 sumS2(const TargetMetrics &metrics);
// At least one S1 piece, or any S2 quota.
[[nodiscard]] bool hasQuotas(const TargetMetrics &metrics);

// The name a share or member is shown under, and its initial.
[[nodiscard]] QString staffDisplayName(const std::optional<QString> &name);
[[nodiscard]] QString shareInitial(const QString &name);

} // namespace korvan
