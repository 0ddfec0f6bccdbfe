#include "AIAssistantModel.h"

AIAssistantModel::AIAssistantModel(PresetDatabase* presetDatabase) : database(presetDatabase)
{}
