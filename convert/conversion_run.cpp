#include "convert/conversion_run.h"

#include "convert/animation_run.h"
#include "convert/join_run.h"
#include "convert/memory_budget.h"
#include "convert/plain_run.h"

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"

ConversionRun::ConversionRun(const ConversionSettings& settings, RunHost& host)
    : settings_(settings), host_(host), now_([] { return Clock::now(); }) {}

RunOutcome ConversionRun::Run() {
  host_.ClearLog();
  host_.ClearCancel();
  RunContext context(settings_, host_);
  context.SetJobs(jobs_);
  context.SetMemoryLimit(memoryLimit_ > 0 ? memoryLimit_ : DefaultMemoryBudget());
  context.dryRun = dryRun_;
  context.encodeInMemory = encodeInMemory_;
  context.memoryLimitHint = memoryLimitHint_;
  if (headers_) context.SetInputHeaders(headers_);
  context.onlyFile = dryRun_ ? onlyFile_ : -1;
  context.SetClock(now_);
  context.SetAnimationFrame(animationFrame_);
  host_.SetProgressVisible(true);
  host_.SetElapsedTime(kNoRunTime);
  host_.SetEstimatedTime(kNoRunTime);
  host_.SetRemainingTime(kNoRunTime);
  host_.SetButtonCaption("Cancel");

  // New outputs are made durable once, when the run ends, instead of one sync each; a file
  // that replaces another is still synced before its rename.
  DeferredSync durability;
  switch (context.Settings().JoinType) {
    case JoinKind::Horizontal:
    case JoinKind::Vertical:
      JoinRun(context).Run();
      break;
    case JoinKind::GifAnimation:
      AnimationRun(context).Run();
      break;
    default:
      PlainRun(context).Run();
      break;
  }

  std::string unsynced;
  if (!durability.Finish(&unsynced)) {
    const int why = errno;
    context.Log(LogIcon::Error, "Save Error", unsynced, std::strerror(why));
    ++context.Outcome().saveErrors;
  }

  context.SetProgressPosition(0);
  host_.SetProgressVisible(false);
  host_.SetStatus("");
  animationFrame_ = context.AnimationFrame();
  // A stop asked for after the run's last poll (a signal while the last output was being saved)
  // still ends it as stopped: the caller's exit status must say so even if everything was written.
  context.Cancelled();
  outcome_ = context.Outcome();
  context.EndRun();
  host_.ClearCancel();
  host_.SetEstimatedTime(kNoRunTime);
  host_.SetRemainingTime(kNoRunTime);
  host_.SetButtonCaption("Close");
  return outcome_;
}
