#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class Value;

// The AI settings: provider preset, endpoint, model, API key, agent path and
// the two privacy switches, each field bound live to its global Value. There
// is no apply step; the dialog only closes.
class AISettings : public QDialog
{
    Q_OBJECT

public:
    explicit AISettings(QWidget *parent = nullptr);
    ~AISettings() override;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private slots:
    void onPresetChanged(const QString &name);

private:
    void buildForm();
    void bindLineEdit(const QString &valueName, QLineEdit *edit);
    void bindCheckBox(const QString &valueName, QCheckBox *box);
    void bindVisibility(const QString &valueName, QWidget *label, QWidget *field);
    void updateKeyWarning();
    void retranslate();
    void fitWrappedTexts();
    void layOutShownRows();

    QComboBox *m_presetCombo = nullptr;
    QLabel *m_labelPreset = nullptr;
    QLabel *m_labelBaseUrl = nullptr;
    QLabel *m_labelModel = nullptr;
    QLabel *m_labelKey = nullptr;
    QLabel *m_labelClaudeCodePath = nullptr;
    QLineEdit *m_baseUrlEdit = nullptr;
    QLineEdit *m_modelEdit = nullptr;
    QLineEdit *m_keyEdit = nullptr;
    QLineEdit *m_claudeCodePathEdit = nullptr;
    QLabel *m_keyWarningLabel = nullptr;
    QCheckBox *m_includeUserBRVCheck = nullptr;
    QCheckBox *m_showCloudConsentCheck = nullptr;
    QLabel *m_noticeLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    // Every row in form order: label (null for a spanning row) and field.
    QList<QPair<QWidget *, QWidget *>> m_rows;
    QList<QWidget *> m_laidOut;
};
