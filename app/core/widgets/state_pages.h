#pragma once

#include <QStackedWidget>

namespace tavrin {

class BusySpinner;
class ErrorBox;

// The pages of a view that loads its data: a spinner while loading, then the content, the empty
// page when there is nothing to show, or the error. The spinner's page is built in ("loading",
// its spinner "loadingSpinner" until renamed); the others are the view's own widgets, set once.
// The error page, when the view sets none, is an error box at the top ("stateError").
class StatePages : public QStackedWidget {
    Q_OBJECT
public:
    enum class State { Loading, Empty, Error, Content };

    // A spinner stroke of 0 follows the diameter.
    explicit StatePages(QWidget* parent = nullptr, int spinnerDiameter = 32, qreal spinnerStroke = 0);

    BusySpinner* spinner() const { return m_spinner; }
    // Space around the spinner (a dialog's loading page sets its own height this way).
    void setLoadingMargins(const QMargins& margins);
    void setContentPage(QWidget* page);
    void setEmptyPage(QWidget* page);
    void setErrorPage(QWidget* page);

    void showLoading();
    void showContent();
    // The content when `empty` is false, the empty page (which must be set) otherwise.
    void showContentOrEmpty(bool empty);
    void showEmpty();
    // The error page; the built-in one shows `message`.
    void showError(const QString& message);
    State state() const { return m_state; }

private:
    void show(State state, QWidget* page);
    QWidget* m_content = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_error = nullptr;
    ErrorBox* m_errorBox = nullptr;
    BusySpinner* m_spinner = nullptr;
    QWidget* m_loading = nullptr;
    State m_state = State::Loading;
};

} // namespace tavrin
