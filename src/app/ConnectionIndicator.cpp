#include "app/ConnectionIndicator.h"

#include "app/Colours.h"
#include "app/ControlStyle.h"

#include <QPushButton>

namespace vakto {

ConnectionIndicator::ConnectionIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("connectionPanel"));
    // 63 wide: the client area ends at 587, so a 64th column would lie outside it.
    setGeometry(524, 402, 63, 32);
    SetBackground(this, StatusRed);
    button_ = MakeButton(this, "connectionButton", QStringLiteral("Disc&on"),
                         QStringLiteral("Toggle connection status"), QRect(4, 4, 57, 25));
    connect(button_, &QPushButton::clicked, this, &ConnectionIndicator::Clicked);
}

void ConnectionIndicator::ShowState(LinkState state) {
    // A log-in in progress keeps the caption and shows an amber frame; a click then gives it up.
    button_->setText(state == LinkState::Connected ? QStringLiteral("C&onn.") : QStringLiteral("Disc&on"));
    SetBackground(this, state == LinkState::Connected   ? StatusGreen
                        : state == LinkState::LoggingIn ? StatusAmber
                                                        : StatusRed);
}

void ConnectionIndicator::ShowLinkHint(const QString& hint) { ShowHint(button_, hint); }

}  // namespace vakto
