#pragma once

#include "core/utils/url_launcher.h"

#include <QList>
#include <QUrl>

namespace korvan::testing {

// Stands in for the desktop's browser: records every address it is asked to open and answers as told.
class RecordingLauncher final : public UrlLauncher
{
public:
    bool open(const QUrl &address) override
    {
        opened.append(address);
        return answer;
    }

    QList<QUrl> opened;
    bool answer = true;
};

} // namespace korvan::testing
