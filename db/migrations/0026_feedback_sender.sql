-- Feedback names its sender's own e-mail, whatever the client sends, as the log names its writer.

-- Definer, to read the sender's account; whose request it is comes from the request's role, which a
-- definer function does not change.
create function public.feedback_set_sender() returns trigger
language plpgsql security definer set search_path = ''
as $$
begin
  if coalesce(current_setting('role', true), 'none') not in ('anon', 'authenticated') or auth.uid() is null then
    return new;   -- the platform's own roles
  end if;
  new.user_email := (select u.email from auth.users u where u.id = auth.uid());
  return new;
end
$$;
revoke all on function public.feedback_set_sender() from public, anon, authenticated;

create trigger feedback_set_sender
  before insert on public.feedback
  for each row execute function public.feedback_set_sender();
